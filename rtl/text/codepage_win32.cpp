// The process code page is the system's ANSI code page (GetACP); conversions go through
// MultiByteToWideChar and WideCharToMultiByte.
#include "rtl/text/codepage_win32.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "rtl/text/codepage.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/utf8.h"

namespace rtl {
namespace {

// 0 stands for a codeset name that names no code page of the system.
UINT g_code_page = CP_UTF8;
std::string g_codeset = "UTF-8";

std::string Normalized(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c != '-' && c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Codeset names as the other platform spells them, so that the same names select the same
// conversion here: UTF-8 (and plain ASCII, which the program treats as UTF-8), CPnnnn,
// WINDOWS-nnnn, a bare number, ISO-8859-n.
UINT CodePageOfName(const std::string& codeset) {
  const std::string n = Normalized(codeset);
  if (n.empty() || n == "UTF8" || n == "ASCII" || n == "USASCII" || n == "ANSIX3.41968") {
    return CP_UTF8;
  }
  if (AllDigits(n)) return static_cast<UINT>(std::strtoul(n.c_str(), nullptr, 10));
  for (const char* prefix : {"CP", "WINDOWS", "IBM"}) {
    const std::string p(prefix);
    if (n.compare(0, p.size(), p) == 0 && AllDigits(n.substr(p.size()))) {
      return static_cast<UINT>(std::strtoul(n.c_str() + p.size(), nullptr, 10));
    }
  }
  if (n.compare(0, 7, "ISO8859") == 0 && AllDigits(n.substr(7))) {
    return 28590 + static_cast<UINT>(std::strtoul(n.c_str() + 7, nullptr, 10));
  }
  return 0;
}

UINT CodePage() {
  if (g_code_page == 0 || !IsValidCodePage(g_code_page)) {
    throw Exception(u"EEncodingError",
                    u"Zeichensatz \"" + Utf8ToText(g_codeset) + u"\" wird nicht unterstützt");
  }
  return g_code_page;
}

int CheckedLength(size_t size) {
  if (size > static_cast<size_t>(INT_MAX)) throw EInOutError(IoResult::kTooLarge, kTooLargeReason);
  return static_cast<int>(size);
}

}  // namespace

std::string EncodeCodePage(unsigned int code_page, TextView text) {
  if (text.empty()) return std::string();
  const int length = CheckedLength(text.size());
  const auto* wide = reinterpret_cast<LPCWSTR>(text.data());
  const int n = WideCharToMultiByte(code_page, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) throw EEncodingError(u"Kodierung fehlgeschlagen");
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(code_page, 0, wide, length, out.data(), n, nullptr, nullptr);
  return out;
}

void SetAnsiCodePage(const std::string& codeset) {
  g_codeset = codeset;
  g_code_page = CodePageOfName(codeset);
}

void InitAnsiCodePage() {
  g_code_page = GetACP();
  g_codeset = std::to_string(g_code_page);
}

bool AnsiIsUtf8() { return g_code_page == CP_UTF8; }

std::string AnsiCodeset() { return g_codeset; }

Text DecodeAnsi(std::string_view bytes) {
  if (bytes.empty()) return Text();
  const UINT cp = CodePage();
  const int length = CheckedLength(bytes.size());
  // Flags 0: no error check, every byte sequence decodes (ill-formed UTF-8 gives U+FFFD).
  const int n = MultiByteToWideChar(cp, 0, bytes.data(), length, nullptr, 0);
  if (n <= 0) throw EEncodingError(u"Dekodierung fehlgeschlagen");
  Text out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(cp, 0, bytes.data(), length, reinterpret_cast<LPWSTR>(out.data()), n);
  return out;
}

std::string EncodeAnsi(TextView text) {
  if (text.empty()) return std::string();
  return EncodeCodePage(CodePage(), text);
}

// The system's conversion reports no positions; file names are UTF-16 here and never
// pass through the code page.
Text DecodeAnsiNoting(std::string_view bytes, std::vector<size_t>& /*bad_offsets*/,
                      size_t /*limit*/) {
  return DecodeAnsi(bytes);
}

UnitBuffer DecodeAnsiNotingToBuffer(std::string_view bytes, std::vector<size_t>& bad_offsets,
                                    size_t limit, const std::function<void()>& between_pieces,
                                    size_t /*piece_size*/) {
  const Text text = DecodeAnsiNoting(bytes, bad_offsets, limit);
  if (between_pieces) between_pieces();
  return UnitBuffer(text.begin(), text.end());
}

Text DecodeFileName(std::string_view bytes) { return DecodeAnsi(bytes); }

std::string EncodeFileName(TextView text) { return EncodeAnsi(text); }

// Other tools on Windows read UTF-8 as well; the plain result is the same file on both
// platforms for a UTF-8 locale.
std::string EncodeToolText(TextView text, int32_t& substituted) {
  substituted = CountLoneSurrogates(text);
  return EncodeUtf8(text);
}

Text ToolTextEncodingName() { return u"UTF-8"; }

TextEncoding ToolTextEncoding() { return TextEncoding::Utf8; }

}  // namespace rtl
