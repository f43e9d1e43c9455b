#include <windows.h>

#include "rtl/files/file_io_win32.h"
#include "rtl/files/stdout_writer.h"
#include "rtl/text/codepage.h"
#include "rtl/text/codepage_win32.h"
#include "rtl/text/exceptions.h"
#include "rtl/text/os_error.h"

namespace rtl {
namespace {

// Fixed when the writer opens: the console's output code page on a character device,
// else the process's ANSI code page.
UINT g_console_code_page = 0;
// Fixed when the writer opens: standard output is a console window. It is given the text
// as UTF-16 (the bytes of UTF-16LE between encoding and writing) through WriteConsoleW,
// so that it shows every character whatever its code page.
bool g_console_window = false;
// What a write of the buffer cut off at its end: a code unit's first byte, or a high
// surrogate whose low one follows. It goes out with the next write.
std::string g_cut_off;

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
    DWORD mode = 0;
    g_console_window = GetConsoleMode(out, &mode) != 0;
    g_cut_off.clear();
  }
  return target;
}

IoFailure WriteStdoutTarget(const char* data, size_t size) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!g_console_window) {
    if (WriteAll(out, std::string_view(data, size))) return IoFailure();
    return IoFailureOf(static_cast<int>(GetLastError()));
  }
  std::string bytes = g_cut_off;
  bytes.append(data, size);
  g_cut_off.clear();
  Text text = DecodeUtf16(bytes, false);  // an odd last byte is left out
  if (bytes.size() % 2 != 0) g_cut_off = bytes.substr(bytes.size() - 1);
  if (!text.empty() && IsHighSurrogate(text.back())) {
    g_cut_off.insert(0, bytes.substr(text.size() * 2 - 2, 2));
    text.pop_back();
  }
  if (WriteConsoleText(out, text)) return IoFailure();
  return IoFailureOf(static_cast<int>(GetLastError()));
}

// ERROR_BROKEN_PIPE, ERROR_NO_DATA ("the pipe is being closed") and
// ERROR_PIPE_NOT_CONNECTED: the reader of the pipe is gone.
bool MeansReaderGone(const IoFailure& failure) {
  return failure.os_error == ERROR_BROKEN_PIPE || failure.os_error == ERROR_NO_DATA ||
         failure.os_error == ERROR_PIPE_NOT_CONNECTED;
}

int EndForGoneReader() {
  ReportGoneReader();
  return 1;
}

std::string EncodeForStdout(TextView text, bool terminal) {
  if (!terminal) return EncodeAnsi(text);
  if (g_console_window) return EncodeUtf16(text, false);
  return EncodeCodePage(g_console_code_page, text);
}

}  // namespace rtl
