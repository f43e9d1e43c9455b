// The result-file encoder: what the loader accepts comes back unchanged through
// encode -> decode, and lists of arbitrary code units survive each encoding with a mark.
#include "fuzz/fuzz_support.h"
#include "rtl/files/text_file.h"
#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/string_list.h"

namespace {

using rtl::Text;
using rtl::TextEncoding;

std::string_view Mark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return "\xEF\xBB\xBF";
    case TextEncoding::Utf16LE:
      return "\xFF\xFE";
    case TextEncoding::Utf16BE:
      return "\xFE\xFF";
    default:
      return "\xEF\xBB\xBF";  // the UTF-8 code page writes the UTF-8 mark
  }
}

// Saves the list, loads the bytes back and checks that the lines are `expected`.
void RoundTrip(const rtl::StringList& list, const std::vector<Text>& expected) {
  const std::string bytes = rtl::EncodeTextBytes(list);
  FUZZ_CHECK(bytes.substr(0, Mark(list.Encoding()).size()) == Mark(list.Encoding()),
             fuzz::Hex(bytes));
  rtl::DecodedText back;
  try {
    back = rtl::DecodeTextBytes(bytes);
  } catch (const rtl::Exception&) {
    FUZZ_CHECK(false, "the encoder wrote what the loader refuses: " + fuzz::Hex(bytes));
  }
  const TextEncoding saved_as =
      list.Encoding() == TextEncoding::Ansi || list.Encoding() == TextEncoding::None
          ? TextEncoding::Utf8
          : list.Encoding();
  FUZZ_CHECK(back.encoding == saved_as, fuzz::Hex(bytes));
  rtl::StringList lines;
  rtl::SplitLines(back.text, lines);
  FUZZ_CHECK(lines.Count() == static_cast<int32_t>(expected.size()),
             std::to_string(lines.Count()) + " lines from " + fuzz::Hex(bytes));
  for (int32_t k = 0; k < lines.Count(); ++k) {
    FUZZ_CHECK(lines.Get(k) == expected[static_cast<size_t>(k)],
               "line " + std::to_string(k) + ": " + fuzz::Hex(lines.Get(k)) + "\nexpected " +
                   fuzz::Hex(expected[static_cast<size_t>(k)]));
  }
  // Saving what was loaded gives the same bytes again.
  rtl::StringList again;
  again.SetEncoding(back.encoding);
  again.AppendAll(lines);
  FUZZ_CHECK(rtl::EncodeTextBytes(again) == bytes, fuzz::Hex(bytes));
}

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// UTF-8 cannot carry a lone surrogate: the encoder writes U+FFFD for it.
Text AsUtf8WouldCarryIt(const Text& text) {
  Text out = text;
  for (size_t k = 0; k < out.size(); ++k) {
    const bool pair = out[k] >= 0xD800 && out[k] <= 0xDBFF && k + 1 < out.size() &&
                      out[k + 1] >= 0xDC00 && out[k + 1] <= 0xDFFF;
    if (pair) {
      ++k;
    } else if (IsSurrogate(out[k])) {
      out[k] = 0xFFFD;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // 1. A file as the loader reads it, saved in its own encoding and read back.
  try {
    rtl::DecodedText decoded = rtl::DecodeTextBytes(bytes);
    rtl::StringList list;
    list.SetEncoding(decoded.encoding);
    rtl::SplitLines(decoded.text, list);
    std::vector<Text> expected;
    for (int32_t k = 0; k < list.Count(); ++k) expected.emplace_back(list.Get(k));
    RoundTrip(list, expected);
  } catch (const rtl::EEncodingError&) {
    // Refused input: the loader fuzz target checks when that is right.
  }

  // 2. Arbitrary code units (little-endian pairs of the input), cut into lines at CR, LF
  // and NUL, through each encoding with a mark.
  std::vector<Text> lines(1);
  for (size_t k = 0; k + 1 < size; k += 2) {
    const auto unit = static_cast<char16_t>(data[k] | (data[k + 1] << 8));
    if (unit == u'\r' || unit == u'\n' || unit == u'\0') {
      lines.emplace_back();
    } else {
      lines.back().push_back(unit);
    }
  }
  for (TextEncoding encoding :
       {TextEncoding::Utf8, TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::None}) {
    rtl::StringList list;
    list.SetEncoding(encoding);
    std::vector<Text> expected;
    for (const Text& line : lines) {
      list.Add(line);
      const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
      expected.push_back(utf16 ? line : AsUtf8WouldCarryIt(line));
    }
    RoundTrip(list, expected);
  }
  return 0;
}
