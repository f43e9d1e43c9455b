#include "rtl/text_file.h"

#include "rtl/exceptions.h"
#include "rtl/file_io.h"
#include "rtl/standard_streams.h"
#include "rtl/utf8.h"

namespace rtl {
namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.size() >= mark.size() && bytes.substr(0, mark.size()) == mark;
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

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
    result.text = DecodeAnsi(bytes);
  }
  const size_t nul = result.text.find(u'\0');
  if (nul != Text::npos) result.text.resize(nul);
  return result;
}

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

std::string EncodeTextBytes(const StringList& list) {
  Text text;
  size_t length = 0;
  for (int32_t k = 0; k < list.Count(); ++k) length += list.Get(k).size() + 2;
  text.reserve(length);
  for (int32_t k = 0; k < list.Count(); ++k) {
    text += list.Get(k);
    text += u"\r\n";
  }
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
  Text text;
  size_t length = 0;
  for (int32_t k = 0; k < list.Count(); ++k) length += list.Get(k).size() + 1;
  text.reserve(length);
  for (int32_t k = 0; k < list.Count(); ++k) {
    text += list.Get(k);
    text += u'\n';
  }
  return EncodeToolText(text, substituted);
}

namespace {

void LoadBytes(StringList& list, std::string_view bytes) {
  DecodedText decoded = DecodeTextBytes(bytes);
  list.SetEncoding(decoded.encoding);
  // The lines stay where the decoder put them: the entries refer to parts of the text.
  list.AdoptStorage(std::move(decoded.text));
  SplitLines(list.Storage(), list);
}

}  // namespace

void LoadStringList(StringList& list, TextView file_name) {
  LoadBytes(list, ReadWholeFile(file_name));
}

void LoadStringListFromStandardInput(StringList& list) { LoadBytes(list, ReadStandardInput()); }

void SaveStringList(const StringList& list, TextView file_name) {
  WriteWholeFile(file_name, EncodeTextBytes(list));
}

}  // namespace rtl
