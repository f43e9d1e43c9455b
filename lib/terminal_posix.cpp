// Console module on a POSIX terminal: the snapshot from TIOCGWINSZ, VT sequences for the
// cursor, the cursor position report, and the keyboard read byte by byte through termios.
//
// The keyboard is standard input when that is a terminal. When standard input is redirected
// (the word list read from it) but the output goes to the controlling terminal, the keys
// come from that terminal through /dev/tty, as the beep goes there. When the output goes
// into a pipe, a program at its other end (a pager) may read the same terminal: the program
// then leaves the keyboard and its modes alone.
#include "lib/terminal_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "lib/key_decoder.h"
#include "lib/terminal.h"
#include "lib/terminal_modes_posix.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/stdout_writer.h"

namespace qv::terminal {
namespace {

// The terminal has this long to answer a cursor position query. A terminal that lets it
// pass is not asked again.
constexpr int kReportTimeoutMs = 500;
// An answer may still come after that (a slow link): it is taken out of the input whenever
// it shows up, and on the way out the program waits for it up to this long after the query,
// so that it neither counts as a key nor reaches the shell afterwards. So a terminal that
// never answers costs up to this once per run: where TERM says that the terminal knows no
// escape sequences (unset or "dumb") none is sent and nothing waited for.
constexpr int kLateReportMs = 2000;
// How long an ESC (or the start of a sequence or of a UTF-8 character) waits for the bytes
// that would complete it. Terminals send a key's sequence in one write, so they normally
// arrive together; the wait only covers a sequence that a slow link split, and it only
// happens when such a start is all that is queued.
constexpr int kSequenceSettleMs = 50;
// Bytes found after the keyboard went unread for this long piled up meanwhile (the search
// polls it far more often while its figures run; nobody reads it while the list loads and
// sorts). Keys typed seconds apart then arrive in one read, and ESC before another key is
// the Escape key rather than an Alt combination.
constexpr int kPiledUpMs = 250;

bool g_output_is_terminal = false;
bool g_cursor_control = false;  // escape sequences and queries go to the output terminal
int g_keyboard_fd = -1;         // standard input or /dev/tty; -1 without a keyboard
bool g_keyboard_fd_owned = false;
termios g_keyboard_found{};  // its modes at start-up
// Where the answer to a cursor query is read: the keyboard when it is the output's
// terminal; -1 when there is none.
int g_report_fd = -1;
bool g_report_missing = false;  // a query went unanswered once

std::string g_bytes;            // keyboard bytes read but not yet decoded
bool g_bytes_piled_up = false;  // the bytes in g_bytes came in after a long unread spell
// The last time the keyboard was looked at (read, or found empty).
std::chrono::steady_clock::time_point g_keyboard_looked;
std::deque<KeyEvent> g_events;  // decoded key events not yet read

bool SameTerminal(int fd, const struct stat& output) {
  struct stat st {};
  return ::isatty(fd) == 1 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == output.st_rdev;
}

bool OutputIsPipe() {
  struct stat output {};
  return ::fstat(STDOUT_FILENO, &output) == 0 &&
         (S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode));
}

// TERM unset or "dumb": the terminal takes text and line ends only.
bool TerminalKnowsSequences() {
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

// The keyboard: standard input when it is a terminal; with standard input redirected, the
// output's terminal when it is the controlling terminal of this session, opened as
// /dev/tty (O_NOCTTY: a process without one must not acquire it here).
void ChooseKeyboard() {
  if (OutputIsPipe()) return;
  if (::isatty(STDIN_FILENO) == 1) {
    g_keyboard_fd = STDIN_FILENO;
    return;
  }
  if (!g_output_is_terminal || ::tcgetsid(STDOUT_FILENO) != ::getsid(0)) return;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  g_keyboard_fd = fd;
  g_keyboard_fd_owned = true;
}

// The answer to a cursor query comes back on the output's terminal: readable when that is
// the keyboard (always so for /dev/tty, chosen as the output's terminal). When standard
// input is another terminal, nobody answers there and the position stays unknown.
void ChooseReportSource() {
  struct stat output {};
  if (!g_cursor_control || g_keyboard_fd < 0 || ::fstat(STDOUT_FILENO, &output) != 0) return;
  if (g_keyboard_fd_owned || SameTerminal(g_keyboard_fd, output)) g_report_fd = g_keyboard_fd;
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
  if (!AnswerPending() || !FindCursorReport(bytes, 0, report)) return;
  bytes.erase(report.start, report.length);
  NoteAnswerArrived();
}

// Reads what the keyboard has (waiting up to timeout_ms, -1 without limit) into g_bytes and
// notes whether it piled up unread; see ReadSome for the result.
int ReadKeyboard(int timeout_ms) {
  const Clock::time_point before = Clock::now();
  const bool was_empty = g_bytes.empty();
  const int n = ReadSome(g_keyboard_fd, timeout_ms, g_bytes);
  // Bytes that were already there when the program looked after a long while; a blocking
  // read that waited for them got them as they were typed.
  if (n > 0 && was_empty) {
    g_bytes_piled_up =
        timeout_ms == 0 && before - g_keyboard_looked > std::chrono::milliseconds(kPiledUpMs);
  }
  g_keyboard_looked = Clock::now();
  DropLateReport(g_bytes);
  return n;
}

// Turns queued bytes into events. When only the start of a longer key is left, waits a
// moment for its rest and then takes it as it stands.
void DecodeQueued() {
  const bool utf8 = rtl::AnsiIsUtf8();
  std::vector<KeyEvent> events;
  bool settled = false;
  while (!g_bytes.empty() && events.empty()) {
    g_bytes.erase(0, DecodeKeys(g_bytes, settled, utf8, events, g_bytes_piled_up));
    // What is left is the start of one longer key; the bytes that complete it come later.
    g_bytes_piled_up = false;
    if (g_bytes.empty() || !events.empty()) break;
    settled = ReadKeyboard(kSequenceSettleMs) <= 0;
  }
  g_events.insert(g_events.end(), events.begin(), events.end());
}

// Sends the query and reads until the answer is there. Bytes that arrive before or after
// it stay in `bytes`; the answer itself is taken out.
bool AskCursor(int fd, std::string& bytes, int32_t& column, int32_t& row) {
  const size_t from = bytes.size();
  // Outstanding from now on: a signal that ends the program while it waits reads it away.
  NoteAnswerPending(ModeSlot::kKeyboard, kLateReportMs);
  try {
    rtl::StdoutWriteBytes("\x1b[6n");
  } catch (const rtl::Exception&) {
    NoteAnswerArrived();
    return false;  // the next text output reports the failure
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
  CursorReport report;
  while (!FindCursorReport(bytes, from, report)) {
    // Once the time is up, what is already waiting is still read (without waiting).
    if (ReadSome(fd, MillisecondsUntil(deadline), bytes) <= 0) {
      g_report_missing = true;  // and the answer stays outstanding
      return false;
    }
  }
  NoteAnswerArrived();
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

}  // namespace

int WindowColumns() {
  winsize size{};
  if (!g_output_is_terminal || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

unsigned ScreenChanges() { return ScreenEpoch(); }

bool CursorControl() { return g_cursor_control; }

void SetAutowrap(bool on) {
  if (!g_cursor_control || AutowrapOff() == !on) return;
  // A job in the background leaves the terminal's settings to the one in front.
  if (!on && !IsForeground(STDOUT_FILENO)) return;
  // A stop or signal between the two would restore autowrap and then see it noted off
  // while it is on, or switch it on again before it went off.
  GuardedSection block;
  try {
    rtl::StdoutWriteBytes(on ? "\x1b[?7h" : "\x1b[?7l");
    NoteAutowrapOff(!on);
  } catch (const rtl::Exception&) {
    // The next text output reports the failure.
  }
}

rtl::Text ToColumn(int32_t column) {
  rtl::Text move = u"\r";
  if (g_cursor_control && column > 1) {
    move += u"\x1b[" + rtl::Utf8ToText(std::to_string(column - 1)) + u"C";
  }
  return move;
}

rtl::Text LineClear() { return g_cursor_control ? u"\x1b[K" : u""; }

rtl::Text ScreenClear() { return g_cursor_control ? u"\x1b[J" : u""; }

void SetLineEnd(int32_t column) {
  if (!g_cursor_control) return;
  if (column <= 0) {
    NoteLineEnd({});
    return;
  }
  // ASCII only: the code units are the bytes.
  const rtl::Text move = ToColumn(column);
  std::string bytes(move.begin(), move.end());
  NoteLineEnd(bytes);
}

void Startup(KonsoleState& state) {
  state.InputHandle = STDIN_FILENO;
  state.OutputHandle = STDOUT_FILENO;
  state.ErrorHandle = STDERR_FILENO;
  g_bytes.clear();
  g_bytes_piled_up = false;
  g_keyboard_looked = Clock::now();
  g_events.clear();
  g_report_missing = false;
  g_output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  g_cursor_control = g_output_is_terminal && TerminalKnowsSequences();

  winsize size{};
  if (g_output_is_terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
      size.ws_col > 0) {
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

  ChooseKeyboard();
  if (g_keyboard_fd >= 0 && ::tcgetattr(g_keyboard_fd, &g_keyboard_found) != 0) {
    if (g_keyboard_fd_owned) ::close(g_keyboard_fd);
    g_keyboard_fd = -1;
    g_keyboard_fd_owned = false;
  }
  if (g_keyboard_fd >= 0) {
    TakeModes(ModeSlot::kKeyboard, g_keyboard_fd, g_keyboard_found,
              KeyboardModes(g_keyboard_found, true));
  }
  ChooseReportSource();
  // With the output a terminal, also for autowrap and the count of window changes.
  if (g_keyboard_fd >= 0 || g_output_is_terminal) InstallModeGuards();
  // TCSANOW, never a flush: keys typed before this point stay queued for the first poll.
  if (g_keyboard_fd >= 0) ApplyModes(ModeSlot::kKeyboard);
}

void Shutdown() {
  SetAutowrap(true);
  // A late answer is read away with the program's modes still in effect: not echoed, and
  // not left for the next program that reads the terminal. It may be among the keys read
  // but not decoded yet.
  DropLateReport(g_bytes);
  AwaitPendingAnswer();
  ReleaseModes(ModeSlot::kKeyboard);
  UninstallModeGuards();
  if (g_keyboard_fd_owned) ::close(g_keyboard_fd);
  g_report_fd = -1;
  g_keyboard_fd = -1;
  g_keyboard_fd_owned = false;
}

bool QueryCursor(int32_t& column, int32_t& row) {
  if (g_report_fd < 0 || g_report_missing) return false;
  // The answer must neither echo nor wait for a line end, and reading it from the
  // background would stop the process: only with the program's modes in effect.
  if (!KeyboardReady()) return false;
  return AskCursor(g_report_fd, g_bytes, column, row);
}

void MoveCursor(int16_t column, int16_t row) {
  if (!g_cursor_control) return;
  rtl::StdoutWriteBytes("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ClearLineFromCursor() {
  if (!g_cursor_control) return;
  rtl::StdoutWriteBytes("\x1b[K");
}

bool KeyQueued() {
  if (!g_events.empty() || !g_bytes.empty()) return true;
  if (!KeyboardReady()) return false;
  if (!BytesWaiting(g_keyboard_fd)) {
    g_keyboard_looked = Clock::now();
    return false;
  }
  // Read now, so that the time they piled up counts from the last look; what is waiting
  // may also be a late answer alone, which is no key.
  ReadKeyboard(0);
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
    if (ReadKeyboard(block ? -1 : 0) <= 0) return false;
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
