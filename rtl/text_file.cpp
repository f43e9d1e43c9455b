/*
 * Turns the bytes of a file or of standard input into the entries of a StringList, and a list back
 * into bytes. On loading, LoadBytes has DecodeTextBytes choose the encoding by a leading mark, or
 * ANSI without one, hands the decoded text to the list and lets SplitLines cut it into entries.
 * The encoding found is set on the list, and EncodeTextBytes asks the list for it when saving.
 * Ill-formed UTF-8 behind a mark raises EEncodingError, while unmarked input is decoded anyway and
 * what looks odd in it goes into the notes.
 */
#include "rtl/text_file.h"

#include <algorithm>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/standard_streams.h"
#include "rtl/utf8.h"

namespace rtl {
namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

// The marks differ in their first byte, so at most one matches and the order in which they are
// tested does not matter.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// UTF-16 without a mark: in a sample from the start, NUL fills at least a third of the
// even or of the odd byte positions (ASCII letters in UTF-16 have a NUL beside each).
bool LooksLikeUtf16(std::string_view bytes) {
  // Clearing the lowest bit makes the sample even, so both kinds of position have equally many
  // slots: 7 bytes give a sample of 6 with 3 slots each.
  const size_t sample = std::min<size_t>(bytes.size(), 4096) & ~size_t{1};
  if (sample < 4) return false;
  size_t nul[2] = {0, 0};
  for (size_t k = 0; k < sample; ++k) {
    if (bytes[k] == '\0') ++nul[k & 1];
  }
  // The bytes 41 00 42 00 give nul = {0, 2} and 2 slots; 2 * 3 >= 2 passes. A single NUL in 4096
  // bytes gives 3 against 2048 and fails.
  const size_t slots = sample / 2;
  return std::max(nul[0], nul[1]) * 3 >= slots;
}

int64_t LineOf(TextView text, size_t position) {
  int64_t line = 1;
  for (size_t k = 0; k < position; ++k) {
    if (text[k] == u'\n' || (text[k] == u'\r' && (k + 1 >= position || text[k + 1] != u'\n'))) {
      ++line;
    }
  }
  return line;
}

// The number of distinct lines in which the sorted byte offsets fall.
int64_t LinesWithOffsets(std::string_view bytes, const std::vector<size_t>& offsets) {
  int64_t lines = 0;
  int64_t line = 0;
  // No line has the number -1, so the first offset counts in any case. For "a\nbc" with offsets 0,
  // 2 and 3 the lines are 0, 1 and 1, and the result is 2.
  int64_t last = -1;
  size_t k = 0;
  for (const size_t offset : offsets) {
    // k is carried from one offset to the next, so the bytes are walked once; this is why the
    // offsets must be sorted.
    for (; k < offset && k < bytes.size(); ++k) {
      if (bytes[k] == '\n' ||
          (bytes[k] == '\r' && (k + 1 >= bytes.size() || bytes[k + 1] != '\n'))) {
        ++line;
      }
    }
    if (line != last) {
      ++lines;
      last = line;
    }
  }
  return lines;
}

}  // namespace

DecodedText DecodeTextBytes(std::string_view bytes) {
  DecodedText result;
  if (StartsWith(bytes, kUtf8Mark)) {
    result.encoding = TextEncoding::Utf8;
    std::optional<Text> text = DecodeUtf8Strict(bytes.substr(kUtf8Mark.size()));
    if (!text) throw EEncodingError(u"Ungültige UTF-8-Bytefolge");
    result.text = std::move(*text);
  } else if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark)) {
    const bool big_endian = StartsWith(bytes, kUtf16BeMark);
    result.encoding = big_endian ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
    const std::string_view rest = bytes.substr(2);
    if (rest.size() == 1) throw EEncodingError(u"Unvollständige UTF-16-Codeeinheit");
    result.text = DecodeUtf16(rest, big_endian);
  } else {
    result.encoding = TextEncoding::Ansi;
    if (AnsiIsUtf8()) {
      result.text = DecodeAnsi(bytes);
      // U+FFFD in the text is where the look at the bytes is worth its time.
      if (result.text.find(u'\uFFFD') != Text::npos) {
        result.notes.undecodable_lines = ExamineUtf8(bytes).ill_formed_lines;
      }
    } else {
      std::vector<size_t> bad_offsets;
      result.text = DecodeAnsiNoting(bytes, bad_offsets, size_t{1} << 20);
      result.notes.undecodable_lines = LinesWithOffsets(bytes, bad_offsets);
      // Bytes that are all below 0x80 hold no multi-byte sequence, so looks_utf8 could not become
      // true and the second pass is spared.
      const bool any_high = std::any_of(
          bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; });
      if (any_high) {
        const Utf8Facts facts = ExamineUtf8(bytes);
        result.notes.looks_utf8 = !facts.ill_formed && facts.multi_byte;
      }
    }
  }
  // The text ends before its first NUL. The line is worked out before the cut, and
  // undecodable_lines was counted over all the bytes, so it can include lines behind the NUL.
  const size_t nul = result.text.find(u'\0');
  if (nul != Text::npos) {
    result.notes.nul_line = LineOf(result.text, nul);
    result.notes.looks_utf16 = result.encoding == TextEncoding::Ansi && LooksLikeUtf16(bytes);
    result.text.resize(nul);
  }
  return result;
}

// Appends to the list without clearing it. A line end at the very end adds no empty entry, but one
// between two others does: "a\r\n\r\nb\n" gives "a", "" and "b".
void SplitLines(TextView text, StringList& list) {
  size_t start = 0;
  size_t k = 0;
  while (k < text.size()) {
    const char16_t c = text[k];
    if (c != u'\r' && c != u'\n') {
      ++k;
      continue;
    }
    list.Add(text.substr(start, k - start));
    k += (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') ? 2 : 1;
    start = k;
  }
  if (start < text.size()) list.Add(text.substr(start));
}

namespace {

// Every entry of the list followed by the line end, the last one included.
Text JoinLines(const StringList& list, TextView line_end) {
  Text text;
  size_t length = 0;
  for (int32_t k = 0; k < list.Count(); ++k) length += list.Get(k).size() + line_end.size();
  text.reserve(length);
  for (int32_t k = 0; k < list.Count(); ++k) {
    text += list.Get(k);
    text += line_end;
  }
  return text;
}

}  // namespace

// An unset encoding (None) is written as ANSI. Where ANSI is UTF-8 the mark goes in front, so
// loading such a file again takes the strict UTF-8 path.
std::string EncodeTextBytes(const StringList& list) {
  const Text text = JoinLines(list, u"\r\n");
  switch (list.Encoding()) {
    case TextEncoding::Utf8:
      return std::string(kUtf8Mark) + EncodeUtf8(text);
    case TextEncoding::Utf16LE:
      return std::string(kUtf16LeMark) + EncodeUtf16(text, false);
    case TextEncoding::Utf16BE:
      return std::string(kUtf16BeMark) + EncodeUtf16(text, true);
    case TextEncoding::None:
    case TextEncoding::Ansi:
      break;
  }
  std::string bytes = EncodeAnsi(text);
  if (AnsiIsUtf8()) bytes.insert(0, kUtf8Mark);
  return bytes;
}

std::string EncodePlainTextBytes(const StringList& list, int32_t& substituted) {
  return EncodeToolText(JoinLines(list, u"\n"), substituted);
}

namespace {

// Decoding comes first, so when it raises the list has not been touched.
LoadNotes LoadBytes(StringList& list, std::string_view bytes) {
  DecodedText decoded = DecodeTextBytes(bytes);
  list.SetEncoding(decoded.encoding);
  // The lines stay where the decoder put them: the entries refer to parts of the text.
  list.AdoptStorage(std::move(decoded.text));
  SplitLines(list.Storage(), list);
  return decoded.notes;
}

}  // namespace

LoadNotes LoadStringList(StringList& list, TextView file_name, FileIdentity* identity) {
  return LoadBytes(list, ReadWholeFile(file_name, identity));
}

LoadNotes LoadStringListFromStandardInput(StringList& list) {
  return LoadBytes(list, ReadStandardInput());
}

// The bytes are complete before WriteWholeFile is entered; an exception while encoding leaves the
// file as it was.
void SaveStringList(const StringList& list, TextView file_name) {
  WriteWholeFile(file_name, EncodeTextBytes(list));
}

}  // namespace rtl
