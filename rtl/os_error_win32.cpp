#include <windows.h>

#include "rtl/os_error.h"

namespace rtl {

// The I/O results are the system's own error codes (2 file not found, 5 access denied,
// 112 disk full, 109 broken pipe, ...), so they pass through unchanged.
int IoResultFromOsError(int os_error) { return os_error; }

Text SystemErrorText(int os_error) {
  wchar_t* buffer = nullptr;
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
  return text;
}

}  // namespace rtl
