// TParamClass on arbitrary token lists and command lines, against a plain rendition of its
// rules: pieces start at switch characters, are trimmed, empty ones dropped; a switch's
// second character is upper-cased on request; command-line arguments are trimmed, cut at
// "|", and a path (a "/" after the first character, or a leading "/" that names an entry,
// a new name in an existing folder, or something below an existing entry of the root)
// stays whole.
//
// Input: byte 0 and 1 choose the switch characters (the slash always, plus '-' and code
// byte 1 when bit 0 and 1 of byte 0 are set), bit 2 of byte 0 the upper-casing, bit 3 the
// source (token list or command line); the rest, read as UTF-8, is cut at LF into the
// tokens or arguments. In the fake file system a name ending in "f" is a file and one
// ending in "d" a folder.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "lib/qv_parameter.h"
#include "rtl/text/text.h"
#include "rtl/text/utf8.h"

namespace {

using rtl::Text;
using rtl::TextView;

rtl::EntryKind FakeEntryKind(TextView name) {
  if (!name.empty() && name.back() == u'f') return rtl::EntryKind::Other;
  if (!name.empty() && name.back() == u'd') return rtl::EntryKind::Directory;
  return rtl::EntryKind::Missing;
}

struct Lists {
  std::vector<Text> files;
  std::vector<Text> switches;
};

void Parse(const Text& token, const qv::TCharSet& switch_chars, bool upper, Lists& lists) {
  // Cut before every switch character; the first cut-off part is a file argument.
  std::vector<std::pair<Text, bool>> pieces = {{Text(), false}};
  for (char16_t c : token) {
    if (switch_chars.Contains(c)) pieces.push_back({Text(), true});
    pieces.back().first.push_back(c);
  }
  for (auto& [piece, is_switch] : pieces) {
    Text trimmed = rtl::Trim(piece);
    if (trimmed.empty()) continue;
    if (is_switch) {
      if (upper && trimmed.size() >= 2) trimmed[1] = rtl::UpperChar(trimmed[1]);
      lists.switches.push_back(trimmed);
    } else {
      lists.files.push_back(trimmed);
    }
  }
}

// A "/" after the first character always makes a path; a leading "/" does when the name
// exists (a folder too), its part before the last "/" is a folder, or its first component
// exists; slashes alone never.
bool WholeFileName(const Text& argument) {
  const size_t slash = argument.rfind(u'/');
  if (slash == Text::npos) return false;
  if (argument[0] != u'/') return true;
  if (argument.find_first_not_of(u'/') == Text::npos) return false;
  if (FakeEntryKind(argument) != rtl::EntryKind::Missing) return true;
  const Text before = argument.substr(0, slash);
  if (!before.empty() && FakeEntryKind(before) == rtl::EntryKind::Directory) return true;
  const size_t second = argument.find(u'/', 1);
  return second != Text::npos && second > 1 &&
         FakeEntryKind(argument.substr(0, second)) != rtl::EntryKind::Missing;
}

void Check(const qv::TParamClass& params, const Lists& want, const std::string& input) {
  FUZZ_CHECK(params.DateienCount() == static_cast<int32_t>(want.files.size()),
             std::to_string(params.DateienCount()) + " files for " + input);
  FUZZ_CHECK(params.ParameterCount() == static_cast<int32_t>(want.switches.size()),
             std::to_string(params.ParameterCount()) + " switches for " + input);
  for (size_t k = 0; k < want.files.size(); ++k) {
    FUZZ_CHECK(
        params.Dateien(static_cast<int32_t>(k) + 1) == want.files[k],
        "file " + std::to_string(k + 1) + " " + fuzz::Hex(params.Dateien(k + 1)) + " for " + input);
  }
  for (size_t k = 0; k < want.switches.size(); ++k) {
    FUZZ_CHECK(params.Parameter(static_cast<int32_t>(k) + 1) == want.switches[k],
               "switch " + std::to_string(k + 1) + " for " + input);
  }
  for (int32_t out_of_range : {0, -1, params.DateienCount() + 1}) {
    FUZZ_CHECK(params.Dateien(out_of_range).empty(), input);
  }
  for (int32_t out_of_range : {0, -1, params.ParameterCount() + 1}) {
    FUZZ_CHECK(params.Parameter(out_of_range).empty(), input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  std::vector<unsigned char> codes = {'/'};
  if (mode & 1) codes.push_back('-');
  if (mode & 2) codes.push_back(data[1]);
  qv::TCharSet switch_chars;
  {
    // TCharSet takes its codes as a list.
    switch (codes.size()) {
      case 1:
        switch_chars = qv::TCharSet{codes[0]};
        break;
      case 2:
        switch_chars = qv::TCharSet{codes[0], codes[1]};
        break;
      default:
        switch_chars = qv::TCharSet{codes[0], codes[1], codes[2]};
        break;
    }
  }
  const bool upper = mode & 4;
  const bool from_command_line = mode & 8;
  const Text text =
      rtl::DecodeUtf8Lenient(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  std::vector<Text> items = {Text()};
  for (char16_t c : text) {
    if (c == u'\n') {
      items.emplace_back();
    } else {
      items.back().push_back(c);
    }
  }
  const std::string input = fuzz::Hex(std::string_view(reinterpret_cast<const char*>(data), size));

  Lists want;
  if (!from_command_line) {
    // Tokens handed over directly are used as they are (an empty list would mean the
    // process command line, which a fuzz run does not have).
    for (const Text& token : items) Parse(token, switch_chars, upper, want);
    const qv::TParamClass params(items, switch_chars, upper);
    Check(params, want, input);
    return 0;
  }
  for (const Text& argument : items) {
    const Text trimmed = rtl::Trim(argument);
    if (trimmed.empty()) continue;
    if (WholeFileName(trimmed)) {
      want.files.push_back(trimmed);
      continue;
    }
    size_t start = 0;
    while (start <= trimmed.size()) {
      size_t bar = trimmed.find(u'|', start);
      if (bar == Text::npos) bar = trimmed.size();
      if (bar > start) Parse(trimmed.substr(start, bar - start), switch_chars, upper, want);
      start = bar + 1;
    }
  }
  qv::CommandLineSource source;
  source.arguments = items;
  source.entry_kind = FakeEntryKind;
  const qv::TParamClass params(qv::TokenList(), source, switch_chars, upper);
  Check(params, want, input);
  return 0;
}
