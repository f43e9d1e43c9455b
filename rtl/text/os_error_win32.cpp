#include "rtl/text/os_error_win32.h"

#include "rtl/text/os_error.h"

namespace rtl {

// The I/O results are the system's own error codes (2 file not found, 5 access denied,
// 112 disk full, 109 broken pipe, ...), so they pass through unchanged.
IoFailure IoFailureOf(int os_error) { return IoFailure(static_cast<IoResult>(os_error), os_error); }

Text SystemErrorText(int os_error) {
  wchar_t* buffer = nullptr;
  // Language 0: the user's language where the system has the text in it, else English.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(os_error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  Text text;
  if (n > 0 && buffer != nullptr) text.assign(buffer, buffer + n);
  LocalFree(buffer);
  // The system's texts end with CR LF (and sometimes a blank before it).
  while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
    text.pop_back();
  }
  // A code the system has no words for is still named as what it is.
  if (text.empty()) text = u"Systemfehler " + IntToText(os_error);
  return text;
}

EInOutError SystemIoError(DWORD code) {
  const int os_error = static_cast<int>(code);
  return EInOutError(IoFailureOf(os_error), SystemErrorText(os_error));
}

EInOutError LastIoError() { return SystemIoError(GetLastError()); }

}  // namespace rtl
