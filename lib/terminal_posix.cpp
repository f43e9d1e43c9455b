// Console module on a POSIX terminal: the snapshot from TIOCGWINSZ, VT sequences for the
// cursor, the cursor position report, and the keyboard read byte by byte through termios.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "lib/key_decoder.h"
#include "lib/terminal.h"
#include "lib/terminal_modes_posix.h"
#include "lib/terminal_posix.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/stdout_writer.h"

namespace qv::terminal {
namespace {

// The terminal has this long to answer a cursor position query. A terminal that lets it
// pass is not asked again, so a terminal without the report costs this once per run.
constexpr int kReportTimeoutMs = 500;
// An answer may still come after that (a slow link): until this long after the query it
// is taken out of the input whenever it shows up, and at the end the program waits for it
// up to this point, so that it neither counts as a key nor reaches the shell afterwards.
constexpr int kLateReportMs = 2000;
// How long an ESC (or the start of a sequence or of a UTF-8 character) waits for the bytes
// that would complete it. Terminals send a key's sequence in one write, so they normally
// arrive together; the wait only covers a sequence that a slow link split, and it only
// happens when such a start is all that is queued.
constexpr int kSequenceSettleMs = 50;

bool g_output_is_terminal = false;
int g_keyboard_fd = -1;  // standard input, when it is a terminal
termios g_keyboard_found{};  // its modes at start-up
// Where the answer to a cursor query is read: standard input when it is the output's
// terminal, else /dev/tty when that is the output's terminal; -1 when there is none.
int g_report_fd = -1;
bool g_report_fd_owned = false;
bool g_report_missing = false;  // a query went unanswered once
bool g_report_late = false;     // and its answer has not turned up since
std::chrono::steady_clock::time_point g_report_asked;

std::string g_bytes;            // keyboard bytes read but not yet decoded
std::deque<KeyEvent> g_events;  // decoded key events not yet read

bool SameTerminal(int fd, const struct stat& output) {
  struct stat st {};
  return ::isatty(fd) == 1 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == output.st_rdev;
}

void ChooseReportSource() {
  struct stat output {};
  if (!g_output_is_terminal || ::fstat(STDOUT_FILENO, &output) != 0) return;
  if (g_keyboard_fd >= 0) {
    // When standard input is another terminal than the output's, nobody answers there and
    // the position stays unknown.
    if (SameTerminal(g_keyboard_fd, output)) g_report_fd = g_keyboard_fd;
    return;
  }
  // Standard input is redirected: the answer comes back on the output's terminal, which
  // can be opened as /dev/tty when it is the controlling terminal of this session.
  // O_NOCTTY: a process without one must not acquire it here.
  if (::tcgetsid(STDOUT_FILENO) != ::getsid(0)) return;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  g_report_fd = fd;
  g_report_fd_owned = true;
}

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits up to timeout_ms (-1: without limit) for bytes on fd and appends what one read
// gives. Returns the number of bytes, 0 when the time ran out, -1 at end of input or on
// an error.
int ReadSome(int fd, int timeout_ms, std::string& into) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeout_ms < 0 ? -1 : MillisecondsUntil(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;  // Retry
      return -1;
    }
    if (ready == 0) return 0;
    if ((p.revents & POLLIN) == 0) return -1;  // hung up
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;  // Retry
      return -1;
    }
    if (n == 0) return -1;
    into.append(buffer, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
}

bool BytesWaiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & POLLIN) != 0;
}

// Takes a late answer to the cursor query out of the bytes, once it is there whole.
void DropLateReport(std::string& bytes) {
  CursorReport report;
  if (!g_report_late || !FindCursorReport(bytes, 0, report)) return;
  bytes.erase(report.start, report.length);
  g_report_late = false;
}

// Turns queued bytes into events. When only the start of a longer key is left, waits a
// moment for its rest and then takes it as it stands.
void DecodeQueued() {
  const bool utf8 = rtl::AnsiIsUtf8();
  std::vector<KeyEvent> events;
  bool settled = false;
  while (!g_bytes.empty() && events.empty()) {
    g_bytes.erase(0, DecodeKeys(g_bytes, settled, utf8, events));
    if (g_bytes.empty() || !events.empty()) break;
    settled = ReadSome(g_keyboard_fd, kSequenceSettleMs, g_bytes) <= 0;
    DropLateReport(g_bytes);
  }
  g_events.insert(g_events.end(), events.begin(), events.end());
}

// Sends the query and reads until the answer is there. Bytes that arrive before or after
// it stay in `bytes`; the answer itself is taken out.
bool AskCursor(int fd, std::string& bytes, int32_t& column, int32_t& row) {
  const size_t from = bytes.size();
  try {
    rtl::StdoutWriteBytes("\x1b[6n");
  } catch (const rtl::Exception&) {
    return false;  // the next text output reports the failure
  }
  g_report_asked = Clock::now();
  const Clock::time_point deadline = g_report_asked + std::chrono::milliseconds(kReportTimeoutMs);
  CursorReport report;
  while (!FindCursorReport(bytes, from, report)) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0 || ReadSome(fd, wait, bytes) <= 0) {
      g_report_missing = true;
      g_report_late = true;
      return false;
    }
  }
  bytes.erase(report.start, report.length);
  column = report.column;
  row = report.row;
  return true;
}

// True when the keyboard can be read without stopping the process: the program's modes
// are in effect. A job started in the background gets them here once it is brought to
// the foreground, since a shell's fg need not send SIGCONT to a job that is running.
bool KeyboardReady() {
  if (g_keyboard_fd < 0) return false;
  if (!ModesApplied(ModeSlot::kKeyboard)) ApplyModes(ModeSlot::kKeyboard);
  return ModesApplied(ModeSlot::kKeyboard);
}

// At the end: waits out a late answer (without echo, the program's modes still in effect)
// and drops it with whatever came before it.
void AwaitLateReport() {
  if (!g_report_late || g_report_fd < 0) return;
  const ModeSlot slot = g_report_fd == g_keyboard_fd ? ModeSlot::kKeyboard : ModeSlot::kReport;
  if (!ModesApplied(slot)) return;
  const Clock::time_point deadline = g_report_asked + std::chrono::milliseconds(kLateReportMs);
  std::string bytes = slot == ModeSlot::kKeyboard ? g_bytes : std::string();
  CursorReport report;
  while (!FindCursorReport(bytes, 0, report)) {
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0 || ReadSome(g_report_fd, wait, bytes) <= 0) break;
  }
  g_report_late = false;
}

}  // namespace

int WindowColumns() {
  winsize size{};
  if (!g_output_is_terminal || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

unsigned ScreenChanges() { return ScreenEpoch(); }

void SetAutowrap(bool on) {
  if (!g_output_is_terminal || AutowrapOff() == !on) return;
  try {
    if (on) {
      rtl::StdoutWriteBytes("\x1b[?7h");
      NoteAutowrapOff(false);
    } else {
      NoteAutowrapOff(true);
      rtl::StdoutWriteBytes("\x1b[?7l");
    }
  } catch (const rtl::Exception&) {
    // The next text output reports the failure.
  }
}

void ClearToScreenEnd() {
  if (!g_output_is_terminal) return;
  rtl::StdoutWriteBytes("\x1b[J");
}

void Startup(KonsoleState& state) {
  state.InputHandle = STDIN_FILENO;
  state.OutputHandle = STDOUT_FILENO;
  state.ErrorHandle = STDERR_FILENO;
  g_bytes.clear();
  g_events.clear();
  g_report_missing = false;
  g_report_late = false;
  g_output_is_terminal = ::isatty(STDOUT_FILENO) == 1;

  winsize size{};
  if (g_output_is_terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
      size.ws_row > 0 && size.ws_col > 0) {
    const auto columns = static_cast<int16_t>(size.ws_col);
    const auto rows = static_cast<int16_t>(size.ws_row);
    state.ConsoleMissing = false;
    state.MaxWindowWidth = state.BufferWidth = state.WindowWidth = columns;
    state.MaxWindowHeight = state.BufferHeight = state.WindowHeight = rows;
    state.WindowLeft = state.WindowTop = 1;
    state.WindowRight = columns;
    state.WindowBottom = rows;
  } else {
    state.ConsoleMissing = true;
  }

  if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &g_keyboard_found) == 0) {
    g_keyboard_fd = STDIN_FILENO;
    TakeModes(ModeSlot::kKeyboard, g_keyboard_fd, g_keyboard_found,
              KeyboardModes(g_keyboard_found, true));
  }
  ChooseReportSource();
  // With the output a terminal, also for autowrap and the count of window changes.
  if (g_keyboard_fd >= 0 || g_report_fd >= 0 || g_output_is_terminal) InstallModeGuards();
  // TCSANOW, never a flush: keys typed before this point stay queued for the first poll.
  if (g_keyboard_fd >= 0) ApplyModes(ModeSlot::kKeyboard);
}

void Shutdown() {
  SetAutowrap(true);
  AwaitLateReport();
  ReleaseModes(ModeSlot::kReport);
  ReleaseModes(ModeSlot::kKeyboard);
  UninstallModeGuards();
  if (g_report_fd_owned) ::close(g_report_fd);
  g_report_fd = -1;
  g_report_fd_owned = false;
  g_keyboard_fd = -1;
}

bool QueryCursor(int32_t& column, int32_t& row) {
  if (!g_output_is_terminal || g_report_fd < 0 || g_report_missing) return false;
  if (g_report_fd == g_keyboard_fd) {
    // The answer must neither echo nor wait for a line end, and reading it from the
    // background would stop the process: only with the program's modes in effect.
    if (!KeyboardReady()) return false;
    return AskCursor(g_report_fd, g_bytes, column, row);
  }
  // /dev/tty, in the keyboard modes for just this query. What else arrives there meanwhile
  // is not the program's input (that is redirected) and is dropped.
  termios found{};
  if (!IsForeground(g_report_fd) || ::tcgetattr(g_report_fd, &found) != 0) return false;
  TakeModes(ModeSlot::kReport, g_report_fd, found, KeyboardModes(found, true));
  ApplyModes(ModeSlot::kReport);
  std::string bytes;
  const bool answered =
      ModesApplied(ModeSlot::kReport) && AskCursor(g_report_fd, bytes, column, row);
  // A late answer must not be echoed: the modes stay until the end waits it out.
  if (!g_report_late) ReleaseModes(ModeSlot::kReport);
  return answered;
}

void MoveCursor(int16_t column, int16_t row) {
  if (!g_output_is_terminal) return;
  rtl::StdoutWriteBytes("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ClearLineFromCursor() {
  if (!g_output_is_terminal) return;
  rtl::StdoutWriteBytes("\x1b[K");
}

bool KeyQueued() {
  if (!g_events.empty() || !g_bytes.empty()) return true;
  if (!KeyboardReady() || !BytesWaiting(g_keyboard_fd)) return false;
  if (!g_report_late) return true;
  // What is waiting may be the late answer alone, which is no key.
  if (ReadSome(g_keyboard_fd, 0, g_bytes) > 0) DropLateReport(g_bytes);
  return !g_bytes.empty();
}

bool ReadKey(KeyEvent& event, bool block) {
  if (g_keyboard_fd < 0 && g_events.empty()) return false;
  while (g_events.empty()) {
    if (!g_bytes.empty()) {
      DecodeQueued();
      continue;
    }
    if (!block && !KeyQueued()) return false;
    if (!g_bytes.empty()) continue;  // KeyQueued read them already
    // A blocking read from the background stops the process until it is brought to the
    // foreground, where the continue handler applies the modes: the usual job control.
    if (ReadSome(g_keyboard_fd, block ? -1 : 0, g_bytes) <= 0) return false;
    DropLateReport(g_bytes);
  }
  event = g_events.front();
  g_events.pop_front();
  return true;
}

// A terminal always acts on the control characters it receives; the kernel's output
// post-processing (OPOST) is another matter and stays as the user set it.
void SetOutputProcessing(bool /*processed*/) {}

void SetInputProcessing(bool processed) {
  if (g_keyboard_fd < 0) return;
  ChangeModes(ModeSlot::kKeyboard, KeyboardModes(g_keyboard_found, processed));
}

}  // namespace qv::terminal
