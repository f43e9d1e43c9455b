// Console module on a POSIX terminal: the snapshot from TIOCGWINSZ, VT sequences for the
// cursor. Keyboard input and the cursor report are not read yet.
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "lib/terminal.h"
#include "rtl/stdout_writer.h"

namespace qv::terminal {
namespace {

bool g_output_is_terminal = false;

}  // namespace

void Startup(KonsoleState& state) {
  state.InputHandle = STDIN_FILENO;
  state.OutputHandle = STDOUT_FILENO;
  state.ErrorHandle = STDERR_FILENO;
  winsize size{};
  g_output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  if (!g_output_is_terminal || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 ||
      size.ws_col == 0) {
    state.ConsoleMissing = true;
    return;
  }
  const auto columns = static_cast<int16_t>(size.ws_col);
  const auto rows = static_cast<int16_t>(size.ws_row);
  state.ConsoleMissing = false;
  state.MaxWindowWidth = state.BufferWidth = state.WindowWidth = columns;
  state.MaxWindowHeight = state.BufferHeight = state.WindowHeight = rows;
  state.WindowLeft = state.WindowTop = 1;
  state.WindowRight = columns;
  state.WindowBottom = rows;
}

void Shutdown() {}

bool QueryCursor(int32_t& /*column*/, int32_t& /*row*/) { return false; }

void MoveCursor(int16_t column, int16_t row) {
  if (!g_output_is_terminal) return;
  rtl::StdoutWriteBytes("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ClearLineFromCursor() {
  if (!g_output_is_terminal) return;
  rtl::StdoutWriteBytes("\x1b[K");
}

bool KeyQueued() { return false; }

bool ReadKey(KeyEvent& /*event*/, bool /*block*/) { return false; }

void SetOutputProcessing(bool /*processed*/) {}
void SetInputProcessing(bool /*processed*/) {}

}  // namespace qv::terminal
