// The loader: bytes -> encoding and lines. Checked against ICU's UTF-8 conversion and a
// line splitter written another way.
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/string_list.h"

namespace {

using rtl::Text;
using rtl::TextEncoding;

// UTF-8 through ICU: nullopt for ill-formed input when `strict`, else U+FFFD for each
// ill-formed subpart (ICU's default substitution).
std::optional<Text> IcuUtf8(std::string_view bytes, bool strict) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open("UTF-8", &status);
  if (strict) {
    ucnv_setToUCallBack(c, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  Text out(bytes.size() + 1, u'\0');
  const int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(c);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

// Lines as the word list defines them, found another way: CR LF and lone CR become LF,
// then the text is cut at each LF; a last empty piece is no line.
std::vector<Text> ReferenceLines(Text text) {
  Text unified;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] == u'\r') {
      unified.push_back(u'\n');
      if (k + 1 < text.size() && text[k + 1] == u'\n') ++k;
    } else {
      unified.push_back(text[k]);
    }
  }
  std::vector<Text> lines(1);
  for (char16_t c : unified) {
    if (c == u'\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

Text CutAtNul(Text text) {
  const size_t nul = text.find(u'\0');
  if (nul != Text::npos) text.resize(nul);
  return text;
}

// What a load in pieces of `piece_size` gives: the encoding, the notes and the lines, or
// nothing when it refuses the bytes.
struct Loaded {
  bool refused = false;
  TextEncoding encoding = TextEncoding::None;
  rtl::LoadNotes notes;
  std::vector<Text> lines;
  bool operator==(const Loaded& o) const {
    return refused == o.refused && encoding == o.encoding && notes.kind == o.notes.kind &&
           notes.undecodable_lines == o.notes.undecodable_lines &&
           notes.nul_line == o.notes.nul_line && notes.looks_utf16 == o.notes.looks_utf16 &&
           notes.looks_utf8 == o.notes.looks_utf8 && lines == o.lines;
  }
};

Loaded LoadInPieces(std::string_view bytes, size_t piece_size, bool compact = false) {
  Loaded loaded;
  rtl::StringList list;
  try {
    loaded.notes =
        rtl::LoadStringListFromBytes(list, bytes, rtl::LoadPieces{nullptr, piece_size, compact});
  } catch (const rtl::EEncodingError&) {
    loaded.refused = true;
    return loaded;
  }
  loaded.encoding = list.Encoding();
  Text scratch;
  for (int32_t k = 0; k < list.Count(); ++k) loaded.lines.emplace_back(list.Get(k, scratch));
  return loaded;
}

// The load in tiny pieces (the cuts then fall inside sequences, pairs and CR LF if the
// boundaries are wrong) gives what it gives whole, under UTF-8 and a single-byte code page,
// and so does the compact load (one byte per character where the list allows it).
void CheckPiecewiseLoad(std::string_view bytes) {
  for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
    rtl::SetAnsiCodePage(codeset);
    const Loaded whole = LoadInPieces(bytes, bytes.size() + 1);
    const size_t from_input = bytes.empty() ? 1 : 1 + static_cast<uint8_t>(bytes[0]) % 13;
    for (const size_t piece_size : {size_t{1}, size_t{2}, size_t{3}, from_input}) {
      for (const bool compact : {false, true}) {
        FUZZ_CHECK(whole == LoadInPieces(bytes, piece_size, compact),
                   std::string(codeset) + ", pieces of " + std::to_string(piece_size) +
                       (compact ? ", compact: " : ": ") + fuzz::Hex(bytes));
      }
    }
    FUZZ_CHECK(whole == LoadInPieces(bytes, bytes.size() + 1, true),
               std::string(codeset) + ", compact: " + fuzz::Hex(bytes));
  }
  rtl::SetAnsiCodePage("UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool utf8_mark = bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const bool le_mark = !utf8_mark && bytes.substr(0, 2) == "\xFF\xFE";
  const bool be_mark = !utf8_mark && !le_mark && bytes.substr(0, 2) == "\xFE\xFF";

  // What the text must be, or nullopt when the load must fail.
  std::optional<Text> expected;
  TextEncoding expected_encoding = TextEncoding::Ansi;
  if (utf8_mark) {
    expected_encoding = TextEncoding::Utf8;
    expected = IcuUtf8(bytes.substr(3), true);
  } else if (le_mark || be_mark) {
    expected_encoding = le_mark ? TextEncoding::Utf16LE : TextEncoding::Utf16BE;
    if (bytes.size() != 3) {
      Text units;
      for (size_t k = 2; k + 1 < bytes.size(); k += 2) {
        const auto hi = static_cast<uint8_t>(bytes[le_mark ? k + 1 : k]);
        const auto lo = static_cast<uint8_t>(bytes[le_mark ? k : k + 1]);
        units.push_back(static_cast<char16_t>(hi * 256 + lo));
      }
      expected = units;
    }
  } else {
    expected = IcuUtf8(bytes, false);
  }
  if (expected) expected = CutAtNul(*expected);

  CheckPiecewiseLoad(bytes);

  rtl::DecodedText decoded;
  try {
    decoded = rtl::DecodeTextBytes(bytes);
  } catch (const rtl::EEncodingError&) {
    FUZZ_CHECK(!expected, "refused a decodable input: " + fuzz::Hex(bytes));
    return 0;
  }
  FUZZ_CHECK(expected, "accepted an ill-formed input: " + fuzz::Hex(bytes));
  FUZZ_CHECK(decoded.encoding == expected_encoding, fuzz::Hex(bytes));
  FUZZ_CHECK(decoded.text == *expected,
             "decoded " + fuzz::Hex(decoded.text) + "\nexpected " + fuzz::Hex(*expected));

  rtl::StringList list;
  rtl::SplitLines(decoded.text, list);
  const std::vector<Text> lines = ReferenceLines(decoded.text);
  FUZZ_CHECK(list.Count() == static_cast<int32_t>(lines.size()), fuzz::Hex(decoded.text));
  for (int32_t k = 0; k < list.Count(); ++k) {
    FUZZ_CHECK(list.Get(k) == lines[static_cast<size_t>(k)],
               "line " + std::to_string(k) + " of " + fuzz::Hex(decoded.text));
  }

  // A single-byte code page decodes every byte to one code unit.
  rtl::SetAnsiCodePage("ISO-8859-1");
  const Text latin1 = rtl::DecodeAnsi(bytes);
  rtl::SetAnsiCodePage("UTF-8");
  FUZZ_CHECK(latin1.size() == bytes.size(), fuzz::Hex(bytes));
  for (size_t k = 0; k < bytes.size(); ++k) {
    FUZZ_CHECK(latin1[k] == static_cast<uint8_t>(bytes[k]), fuzz::Hex(bytes));
  }
  return 0;
}
