#include <windows.h>

#include <exception>

#include "rtl/files/diagnostics.h"
#include "rtl/files/file_io_win32.h"
#include "rtl/text/codepage.h"

namespace rtl {

// The console's transcript and the runtime error report end their lines so, and a
// Windows tool reading standard error expects it.
std::string_view DiagnosticLineEnd() { return "\r\n"; }

void WriteStderrBytes(const std::string& bytes) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  // A console shows bytes in its own output code page (an OEM one such as 850), not in
  // the ANSI code page the line is in: it gets the line as UTF-16, so umlauts stay.
  DWORD mode = 0;
  if (GetFileType(err) == FILE_TYPE_CHAR && GetConsoleMode(err, &mode)) {
    try {
      const Text text = DecodeAnsi(bytes);
      DWORD n = 0;
      if (WriteConsoleW(err, text.data(), static_cast<DWORD>(text.size()), &n, nullptr)) return;
    } catch (const std::exception&) {
      // Not decodable: the bytes go out as they are.
    }
  }
  WriteAll(err, bytes);  // a diagnostic that cannot be written is dropped
}

bool StandardErrorShowsConsole() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return true;  // nowhere to repeat it
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
  if (out == err) return true;
  DWORD mode = 0;
  const bool out_console = GetConsoleMode(out, &mode) != 0;
  const bool err_console = GetConsoleMode(err, &mode) != 0;
  if (out_console || err_console) return out_console && err_console;  // one console window
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(err, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace rtl
