// The one signal-safe record of what the program changed on its terminal, and its restore.
#include "lib/terminal_record_posix.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "lib/cursor_report.h"
#include "rtl/threads/signals_posix.h"

namespace qv::terminal::record {
namespace {

// The record: written only inside a Guard (the signals blocked), read by the handlers.
struct Record {
  // The keyboard.
  int fd = -1;
  termios found{};
  termios ours{};       // the modes of whoever reads now: keys, or lines
  termios in_effect{};  // ours as the terminal reported them back once applied
  volatile sig_atomic_t taken = 0;
  volatile sig_atomic_t applied = 0;
  // The output terminal.
  volatile sig_atomic_t autowrap_off = 0;
  char line_end[32] = {};
  volatile sig_atomic_t line_end_length = 0;
  // The cursor answer still to come on the keyboard's terminal, and until when (monotonic).
  volatile sig_atomic_t answer_pending = 0;
  int64_t answer_until_ns = 0;
  // Handlers installed; window changes and continues counted.
  volatile sig_atomic_t guarding = 0;
  volatile sig_atomic_t screen_changes = 0;
};

Record g_record;

// The reactions to signals use only what follows up to them, and FindCursorReport
// (lib/cursor_report.h): all async-signal-safe.

bool SameModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag ||
      a.c_lflag != b.c_lflag) {
    return false;
  }
  for (int k = 0; k < NCCS; ++k) {
    if (a.c_cc[k] != b.c_cc[k]) return false;
  }
  return true;
}

void Apply() {
  Record& r = g_record;
  if (!r.taken || !IsForeground(r.fd)) return;
  if (::tcsetattr(r.fd, TCSANOW, &r.ours) != 0) return;
  if (::tcgetattr(r.fd, &r.in_effect) != 0) r.in_effect = r.ours;
  r.applied = 1;
}

// Puts the found modes back, unless someone else has set other modes since ours: a pager
// reading the program's output saves the modes it finds (ours) and sets its own; putting
// the found ones back under it would break its keys, and its own restore puts ours back.
void RestoreModes() {
  Record& r = g_record;
  if (!r.applied) return;
  termios now{};
  if (::tcgetattr(r.fd, &now) == 0 && SameModes(now, r.in_effect)) {
    ::tcsetattr(r.fd, TCSANOW, &r.found);
  }
  r.applied = 0;
}

void Write(const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
}

int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Reads the keyboard until the pending cursor answer is there or its time is up, then
// whatever is already waiting once more. Only with the program's modes in effect: in the
// shell's modes the answer would be echoed, and from the background the read would stop
// the process.
void AwaitAnswer() {
  Record& r = g_record;
  if (!r.answer_pending) return;
  r.answer_pending = 0;
  if (!r.applied) return;
  // The answer and what came before it; the tail is kept when it fills up, so that an
  // answer behind many keys is still found.
  char bytes[128];
  size_t length = 0;
  for (;;) {
    const int64_t left_ns = r.answer_until_ns - MonotonicNs();
    const int wait_ms = left_ns > 0 ? static_cast<int>((left_ns + 999999) / 1000000) : 0;
    pollfd p{r.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    if (length == sizeof bytes) {
      for (size_t k = 0; k < sizeof bytes / 2; ++k) bytes[k] = bytes[k + sizeof bytes / 2];
      length = sizeof bytes / 2;
    }
    const ssize_t n = ::read(r.fd, bytes + length, sizeof bytes - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    length += static_cast<size_t>(n);
    CursorReport report;
    if (FindCursorReport(std::string_view(bytes, length), 0, report)) return;
  }
}

// The one restore: everything the record says the program changed goes back. After a fault
// the process must end at once: a late cursor answer is not waited for.
void RestoreAll(bool await_answer) {
  Record& r = g_record;
  if (await_answer) {
    AwaitAnswer();
  } else {
    r.answer_pending = 0;
  }
  if (r.line_end_length > 0) {
    Write(r.line_end, static_cast<size_t>(r.line_end_length));
    r.line_end_length = 0;
  }
  RestoreModes();
  if (r.autowrap_off) {
    static const char kAutowrapOn[] = "\x1b[?7h";
    Write(kAutowrapOn, sizeof kAutowrapOn - 1);
    r.autowrap_off = 0;
  }
}

void CountScreenChange() { g_record.screen_changes = g_record.screen_changes + 1; }

bool IsFault(int signal_number) {
  for (int s : rtl::signals::Faults()) {
    if (s == signal_number) return true;
  }
  return false;
}

sigset_t GuardedSignals() {
  sigset_t set;
  ::sigemptyset(&set);
  for (int s : rtl::signals::Terminating()) ::sigaddset(&set, s);
  for (int s : rtl::signals::Faults()) ::sigaddset(&set, s);
  ::sigaddset(&set, SIGTSTP);
  ::sigaddset(&set, SIGCONT);
  ::sigaddset(&set, SIGWINCH);
  // With SIGTTOU blocked, tcsetattr restores the modes even from the background instead
  // of stopping the process.
  ::sigaddset(&set, SIGTTOU);
  return set;
}

// The reactions to signals, which the signal module installs (InstallHandlers).
void OnEnding(int signal_number) { RestoreAll(!IsFault(signal_number)); }

void OnStopping() { RestoreAll(true); }

void OnContinued() {
  CountScreenChange();
  // The modes may have changed while the program was stopped (a shell sets its own, and
  // SIGSTOP gave no chance to restore): the modes of whoever reads now (single keys, or
  // lines while the list is typed) are applied again, unless in the background.
  if (g_record.guarding) Apply();
}

void OnResized() { CountScreenChange(); }

void RestoreAtExit() { Restore(); }

}  // namespace

void Restore() {
  Guard block;
  RestoreAll(true);
}

Guard::Guard() {
  const sigset_t set = GuardedSignals();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

Guard::~Guard() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool IsForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not the controlling one has no job control: it is ours to use.
  return group < 0 || group == ::getpgrp();
}

termios KeyModes(const termios& found, bool signal_keys) {
  termios modes = found;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  if (signal_keys) {
    modes.c_lflag |= ISIG;
  } else {
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  }
  // Enter arrives as CR, as the console reports it, not translated into LF.
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

termios LineModes(const termios& found) {
  termios modes = found;
  modes.c_lflag |= ICANON | ECHO;
  modes.c_iflag |= ICRNL;
  return modes;
}

void TakeKeyboard(int fd, const termios& found, const termios& ours) {
  Guard block;
  RestoreModes();
  g_record.fd = fd;
  g_record.found = found;
  g_record.ours = ours;
  g_record.taken = 1;
}

void ReleaseKeyboard() {
  Guard block;
  RestoreModes();
  g_record.taken = 0;
  g_record.fd = -1;
}

int KeyboardDescriptor() { return g_record.taken ? g_record.fd : -1; }

termios FoundModes() { return g_record.found; }

termios SetModes(const termios& ours) {
  Guard block;
  const termios previous = g_record.ours;
  g_record.ours = ours;
  if (g_record.applied) Apply();
  return previous;
}

void ApplyModes() {
  Guard block;
  Apply();
}

bool ModesApplied() { return g_record.applied != 0; }

void NoteAutowrapOff(bool off) {
  Guard block;
  g_record.autowrap_off = off ? 1 : 0;
}

bool AutowrapOff() { return g_record.autowrap_off != 0; }

void NoteLineEnd(std::string_view sequence) {
  Guard block;
  if (sequence.size() > sizeof g_record.line_end) sequence = {};
  for (size_t k = 0; k < sequence.size(); ++k) g_record.line_end[k] = sequence[k];
  g_record.line_end_length = static_cast<sig_atomic_t>(sequence.size());
}

void NoteAnswerPending(int wait_ms) {
  Guard block;
  g_record.answer_until_ns = MonotonicNs() + static_cast<int64_t>(wait_ms) * 1000000;
  g_record.answer_pending = 1;
}

void NoteAnswerArrived() {
  Guard block;
  g_record.answer_pending = 0;
}

bool AnswerPending() { return g_record.answer_pending != 0; }

unsigned ScreenChanges() { return static_cast<unsigned>(g_record.screen_changes); }

void InstallHandlers() {
  Guard block;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;
  rtl::signals::Reactions reactions;
  reactions.ending = OnEnding;
  reactions.stopping = OnStopping;
  reactions.continued = OnContinued;
  reactions.resized = OnResized;
  reactions.blocked = GuardedSignals();  // one handler at a time
  rtl::signals::InstallReactions(reactions);
  g_record.guarding = 1;
}

void UninstallHandlers() {
  Guard block;
  g_record.guarding = 0;
  rtl::signals::UninstallReactions();
}

LineReading::LineReading() {
  if (::isatty(STDIN_FILENO) != 1) return;
  if (KeyboardDescriptor() == STDIN_FILENO) {
    previous_ = SetModes(LineModes(FoundModes()));
    through_record_ = true;
    return;
  }
  // A terminal the program did not take: switched only when it does not read lines with
  // echo already.
  termios found{};
  if (::tcgetattr(STDIN_FILENO, &found) != 0) return;
  if ((found.c_lflag & ICANON) != 0 && (found.c_lflag & ECHO) != 0) return;
  TakeKeyboard(STDIN_FILENO, found, LineModes(found));
  taken_here_ = true;
  if (!g_record.guarding) {
    InstallHandlers();
    handlers_here_ = true;
  }
  ApplyModes();
}

LineReading::~LineReading() {
  if (through_record_) SetModes(previous_);
  if (taken_here_) ReleaseKeyboard();
  if (handlers_here_) UninstallHandlers();
}

}  // namespace qv::terminal::record
