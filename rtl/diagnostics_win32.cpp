/*
 * Writes diagnostic bytes to the process's standard error handle and tells whether that handle
 * leads to the same place as standard output.
 */
#include <windows.h>

#include "rtl/diagnostics.h"

namespace rtl {

void WriteStderrBytes(const std::string& bytes) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!WriteFile(err, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n,
                   nullptr) ||
        n == 0) {
      return;
    }
    done += n;
  }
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
  // One console and one redirected handle give false; only two non-console handles reach the file
  // comparison below.
  if (out_console || err_console) return out_console && err_console;  // one console window
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  // Volume serial number and both index halves identify a file, so separately opened handles to
  // one file match; a failed query counts as different.
  return GetFileInformationByHandle(out, &a) && GetFileInformationByHandle(err, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace rtl
