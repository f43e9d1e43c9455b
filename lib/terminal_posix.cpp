// Console module on a POSIX terminal: the snapshot from TIOCGWINSZ, VT sequences for the
// cursor, the cursor position report, the keyboard through termios, and the signal
// handlers that give the terminal back its modes on every way out.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "lib/key_decoder.h"
#include "lib/terminal.h"
#include "rtl/codepage.h"
#include "rtl/exceptions.h"
#include "rtl/stdout_writer.h"

namespace qv::terminal {
namespace {

// The terminal has this long to answer a cursor position query. A terminal that lets it
// pass is not asked again, so a terminal without the report costs this once per run.
constexpr int kReportTimeoutMs = 500;
// How long an ESC (or the start of a sequence or of a UTF-8 character) waits for the bytes
// that would complete it. Terminals send a key's sequence in one write, so they normally
// arrive together; the wait only covers a sequence that a slow link split.
constexpr int kSequenceSettleMs = 50;

// One terminal whose modes the program changes: what was found, what the program wants,
// and whether the program's modes are in effect. The signal handlers read these.
struct ModeSlot {
  int fd = -1;
  termios found{};
  termios ours{};
  volatile sig_atomic_t saved = 0;
  volatile sig_atomic_t applied = 0;
};

ModeSlot g_keyboard;  // standard input, when it is a terminal
ModeSlot g_report;    // /dev/tty while a cursor query runs on it (standard input redirected)

volatile sig_atomic_t g_active = 0;  // between Startup and Shutdown
bool g_output_is_terminal = false;
// Where the answer to a cursor query is read: standard input when it is the output's
// terminal, else /dev/tty when that is the output's terminal; -1 when there is none.
int g_report_fd = -1;
bool g_report_fd_owned = false;
bool g_report_missing = false;  // a query went unanswered once

std::string g_bytes;            // keyboard bytes read but not yet decoded
std::deque<KeyEvent> g_events;  // decoded key events not yet read

constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                     SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kRestoringSignals / sizeof kRestoringSignals[0];
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
struct sigaction g_previous_stop;
struct sigaction g_previous_continue;
bool g_stop_installed = false;
bool g_continue_installed = false;

// Everything below is async-signal-safe: the handlers use it too.

bool IsForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not the controlling one has no job control: it is ours to use.
  return group < 0 || group == ::getpgrp();
}

void ApplyOurs(ModeSlot& slot) {
  if (!slot.saved || !IsForeground(slot.fd)) return;
  if (::tcsetattr(slot.fd, TCSANOW, &slot.ours) == 0) slot.applied = 1;
}

void RestoreFound(ModeSlot& slot) {
  if (!slot.applied) return;
  ::tcsetattr(slot.fd, TCSANOW, &slot.found);
  slot.applied = 0;
}

void RestoreAll() {
  RestoreFound(g_report);
  RestoreFound(g_keyboard);
}

void OnTerminatingSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreAll();
  // Still blocked while the handler runs, the raised signal takes its default effect as
  // soon as the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

void InstallStopHandler();

void OnStop(int /*signal_number*/) {
  const int saved_errno = errno;
  RestoreAll();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  sigset_t stop;
  sigset_t previous;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, &previous);  // the process stops here
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  InstallStopHandler();
  if (g_active) ApplyOurs(g_keyboard);
  errno = saved_errno;
}

void OnContinue(int /*signal_number*/) {
  const int saved_errno = errno;
  // The modes may have been changed while the program was stopped (the shell does so, and
  // SIGSTOP gave no chance to restore them): apply ours again, unless in the background.
  if (g_active) ApplyOurs(g_keyboard);
  errno = saved_errno;
}

struct sigaction HandlerAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  // One handler at a time; SIGTTOU blocked lets tcsetattr restore the modes even from the
  // background instead of stopping the process.
  ::sigemptyset(&action.sa_mask);
  for (int s : kRestoringSignals) ::sigaddset(&action.sa_mask, s);
  ::sigaddset(&action.sa_mask, SIGTSTP);
  ::sigaddset(&action.sa_mask, SIGCONT);
  ::sigaddset(&action.sa_mask, SIGTTOU);
  return action;
}

void InstallStopHandler() {
  const struct sigaction action = HandlerAction(OnStop);
  ::sigaction(SIGTSTP, &action, nullptr);
}

// A signal that the program was started with ignored stays ignored.
bool Install(int signal_number, void (*handler)(int), struct sigaction& previous) {
  if (::sigaction(signal_number, nullptr, &previous) != 0) return false;
  if (previous.sa_handler == SIG_IGN) return false;
  const struct sigaction action = HandlerAction(handler);
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

void InstallHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    g_installed[k] = Install(kRestoringSignals[k], OnTerminatingSignal, g_previous[k]);
  }
  g_stop_installed = Install(SIGTSTP, OnStop, g_previous_stop);
  g_continue_installed = Install(SIGCONT, OnContinue, g_previous_continue);
}

void UninstallHandlers() {
  for (int k = 0; k < kSignalCount; ++k) {
    if (g_installed[k]) ::sigaction(kRestoringSignals[k], &g_previous[k], nullptr);
    g_installed[k] = false;
  }
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  if (g_continue_installed) ::sigaction(SIGCONT, &g_previous_continue, nullptr);
  g_stop_installed = g_continue_installed = false;
}

// Mode changes from the program itself run with the handled signals blocked, so that a
// handler never sees a half-updated slot.
class SignalGuard {
 public:
  SignalGuard() {
    sigset_t block;
    ::sigemptyset(&block);
    for (int s : kRestoringSignals) ::sigaddset(&block, s);
    ::sigaddset(&block, SIGTSTP);
    ::sigaddset(&block, SIGCONT);
    ::sigaddset(&block, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &block, &previous_);
  }
  ~SignalGuard() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  sigset_t previous_;
};

void RestoreAtExit() {
  SignalGuard guard;
  RestoreAll();
}

// Keys come byte by byte, without echo; Ctrl+C and the other signal keys keep their
// effect. Enter gives CR (no CR-to-LF translation), as the console reports it.
termios KeyboardModes(const termios& found, bool signal_keys) {
  termios modes = found;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  if (signal_keys) {
    modes.c_lflag |= ISIG;
  } else {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

bool SameTerminal(int fd, const struct stat& output) {
  struct stat st {};
  return ::isatty(fd) == 1 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == output.st_rdev;
}

void ChooseReportSource() {
  struct stat output {};
  if (!g_output_is_terminal || ::fstat(STDOUT_FILENO, &output) != 0) return;
  if (g_keyboard.saved) {
    // Standard input is a terminal; when it is another one than the output's, nobody
    // answers there and the position stays unknown.
    if (SameTerminal(STDIN_FILENO, output)) g_report_fd = STDIN_FILENO;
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
    const int wait = timeout_ms < 0 ? -1 : MillisecondsUntil(deadline);
    const int ready = ::poll(&p, 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;  // Retry
      return -1;
    }
    if (ready == 0) return 0;
    if ((p.revents & POLLIN) == 0) return -1;  // hung up, or not readable at all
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

// Turns queued bytes into events. When only an unfinished sequence is left, waits a moment
// for its rest and then takes it as it stands.
void DecodeQueued() {
  const bool utf8 = rtl::AnsiIsUtf8();
  std::vector<KeyEvent> events;
  bool settled = false;
  while (!g_bytes.empty() && events.empty()) {
    g_bytes.erase(0, DecodeKeys(g_bytes, settled, utf8, events));
    if (g_bytes.empty() || !events.empty()) break;
    settled = ReadSome(g_keyboard.fd, kSequenceSettleMs, g_bytes) <= 0;
  }
  g_events.insert(g_events.end(), events.begin(), events.end());
}

// The answer ESC [ row ; column R, searched from `from` on. Returns its start, or npos.
size_t FindReport(const std::string& bytes, size_t from, int32_t& column, int32_t& row) {
  for (size_t start = bytes.find('\x1b', from); start != std::string::npos;
       start = bytes.find('\x1b', start + 1)) {
    size_t k = start + 1;
    if (k >= bytes.size() || bytes[k] != '[') continue;
    int32_t numbers[2] = {0, 0};
    bool ok = true;
    for (int part = 0; part < 2 && ok; ++part) {
      const size_t digits = ++k;
      while (k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9' && k - digits < 6) {
        numbers[part] = numbers[part] * 10 + (bytes[k] - '0');
        ++k;
      }
      ok = k > digits && k < bytes.size() && bytes[k] == (part == 0 ? ';' : 'R');
    }
    if (!ok) continue;
    row = numbers[0];
    column = numbers[1];
    return start;
  }
  return std::string::npos;
}

size_t ReportLength(const std::string& bytes, size_t start) {
  return bytes.find('R', start) + 1 - start;
}

// Sends the query and reads until the answer is there. Bytes that arrive around it stay in
// `bytes`; the answer itself is taken out.
bool AskCursor(int fd, std::string& bytes, int32_t& column, int32_t& row) {
  const size_t from = bytes.size();
  try {
    rtl::StdoutWriteBytes("\x1b[6n");
  } catch (const rtl::Exception&) {
    return false;  // the next text output reports the failure
  }
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReportTimeoutMs);
  for (;;) {
    const size_t start = FindReport(bytes, from, column, row);
    if (start != std::string::npos) {
      bytes.erase(start, ReportLength(bytes, start));
      return true;
    }
    const int wait = MillisecondsUntil(deadline);
    if (wait == 0 || ReadSome(fd, wait, bytes) <= 0) {
      g_report_missing = true;
      return false;
    }
  }
}

}  // namespace

void Startup(KonsoleState& state) {
  state.InputHandle = STDIN_FILENO;
  state.OutputHandle = STDOUT_FILENO;
  state.ErrorHandle = STDERR_FILENO;
  g_bytes.clear();
  g_events.clear();
  g_report_missing = false;
  g_output_is_terminal = ::isatty(STDOUT_FILENO) == 1;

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

  SignalGuard guard;
  g_keyboard = ModeSlot();
  if (::isatty(STDIN_FILENO) == 1 && ::tcgetattr(STDIN_FILENO, &g_keyboard.found) == 0) {
    g_keyboard.fd = STDIN_FILENO;
    g_keyboard.ours = KeyboardModes(g_keyboard.found, true);
    g_keyboard.saved = 1;
  }
  ChooseReportSource();
  if (g_keyboard.saved || g_report_fd >= 0) {
    static bool exit_hook = false;
    if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;
    InstallHandlers();
  }
  g_active = 1;
  // TCSANOW, not TCSAFLUSH: keys typed before this point stay queued for the first poll.
  ApplyOurs(g_keyboard);
}

void Shutdown() {
  {
    SignalGuard guard;
    g_active = 0;
    RestoreAll();
  }
  UninstallHandlers();
  if (g_report_fd_owned) ::close(g_report_fd);
  g_report_fd = -1;
  g_report_fd_owned = false;
}

bool QueryCursor(int32_t& column, int32_t& row) {
  if (!g_output_is_terminal || g_report_fd < 0 || g_report_missing) return false;
  if (g_report_fd == g_keyboard.fd) {
    // The answer must neither echo nor wait for a line end, and reading it from the
    // background would stop the process: only with the program's modes in effect.
    if (!g_keyboard.applied) return false;
    return AskCursor(g_report_fd, g_bytes, column, row);
  }
  // /dev/tty for the answer, in the keyboard modes for just this query. What else arrives
  // there meanwhile is not the program's input (that is redirected) and is dropped.
  termios found{};
  if (!IsForeground(g_report_fd) || ::tcgetattr(g_report_fd, &found) != 0) return false;
  {
    SignalGuard guard;
    g_report.fd = g_report_fd;
    g_report.found = found;
    g_report.ours = KeyboardModes(found, true);
    g_report.saved = 1;
    ApplyOurs(g_report);
  }
  std::string bytes;
  const bool answered = g_report.applied && AskCursor(g_report_fd, bytes, column, row);
  SignalGuard guard;
  RestoreFound(g_report);
  g_report.saved = 0;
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
  // Without the program's modes (background job) a read would stop the process.
  if (g_keyboard.fd < 0 || !g_keyboard.applied) return false;
  return BytesWaiting(g_keyboard.fd);
}

bool ReadKey(KeyEvent& event, bool block) {
  if (g_keyboard.fd < 0 && g_events.empty()) return false;
  while (g_events.empty()) {
    if (!g_bytes.empty()) {
      DecodeQueued();
      continue;
    }
    if (!block && !KeyQueued()) return false;
    // A blocking read from the background stops the process until it is brought to the
    // foreground, where the continue handler applies the modes: the usual job control.
    if (ReadSome(g_keyboard.fd, block ? -1 : 0, g_bytes) <= 0) return false;
  }
  event = g_events.front();
  g_events.pop_front();
  return true;
}

// A terminal always acts on the control characters it receives; the kernel's output
// post-processing (OPOST) is another matter and stays as the user set it.
void SetOutputProcessing(bool /*processed*/) {}

void SetInputProcessing(bool processed) {
  if (!g_keyboard.saved) return;
  SignalGuard guard;
  g_keyboard.ours = KeyboardModes(g_keyboard.found, processed);
  if (g_keyboard.applied) ApplyOurs(g_keyboard);
}

}  // namespace qv::terminal
