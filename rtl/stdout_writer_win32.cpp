#include <windows.h>

#include "rtl/codepage.h"
#include "rtl/codepage_win32.h"
#include "rtl/exceptions.h"
#include "rtl/os_error.h"
#include "rtl/stdout_writer.h"

namespace rtl {
namespace {

// Fixed when the writer opens: the console's output code page on a character device,
// else the process's ANSI code page.
UINT g_console_code_page = 0;

}  // namespace

StdoutTarget OpenStdoutTarget() {
  StdoutTarget target;
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const DWORD type = GetFileType(out);
  if (type == FILE_TYPE_UNKNOWN) {
    target.io_result = IoResult::kNotOpenForOutput;
    return target;
  }
  target.terminal = type == FILE_TYPE_CHAR;
  if (target.terminal) {
    // A character device without a console (NUL, or wine with redirected output) has no
    // console code page: GetConsoleOutputCP gives 0, and the ANSI code page serves.
    g_console_code_page = GetConsoleOutputCP();
    if (g_console_code_page == 0) g_console_code_page = GetACP();
  }
  return target;
}

int WriteStdoutTarget(const char* data, size_t size) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!WriteFile(out, data + done, static_cast<DWORD>(size - done), &n, nullptr)) {
      return IoFailureOf(static_cast<int>(GetLastError()));
    }
    if (n == 0) return IoResult::kWriteFault;  // no progress
    done += n;
  }
  return 0;
}

std::string EncodeForStdout(TextView text, bool terminal) {
  if (!terminal) return EncodeAnsi(text);
  return EncodeCodePage(g_console_code_page, text);
}

}  // namespace rtl
