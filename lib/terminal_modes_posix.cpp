#include "lib/terminal_modes_posix.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "lib/key_decoder.h"
#include "rtl/signals_posix.h"

namespace qv::terminal {
namespace {

// What the signal handlers need of one slot; written only with the signals blocked.
struct Slot {
  int fd = -1;
  termios found{};
  termios ours{};
  termios in_effect{};  // ours as the terminal reported them back once applied
  volatile sig_atomic_t taken = 0;
  volatile sig_atomic_t applied = 0;
};

Slot g_slots[1];
volatile sig_atomic_t g_guarding = 0;
volatile sig_atomic_t g_autowrap_off = 0;
volatile sig_atomic_t g_screen_epoch = 0;

char g_line_end[32];
volatile sig_atomic_t g_line_end_length = 0;

// The cursor answer still to come: on which slot's terminal, and until when (monotonic).
volatile sig_atomic_t g_answer_pending = 0;
ModeSlot g_answer_slot = ModeSlot::kKeyboard;
int64_t g_answer_until_ns = 0;

Slot& Get(ModeSlot slot) { return g_slots[static_cast<int>(slot)]; }

// The terminating signals and the faults: restore, then their default effect.
rtl::signals::Handlers g_terminating_handlers;
struct sigaction g_previous_stop;
struct sigaction g_previous_continue;
struct sigaction g_previous_resize;
bool g_stop_installed = false;
bool g_continue_installed = false;
bool g_resize_installed = false;

// The handlers use only what follows up to the handlers themselves: async-signal-safe.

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

void Apply(Slot& slot) {
  if (!slot.taken || !IsForeground(slot.fd)) return;
  if (::tcsetattr(slot.fd, TCSANOW, &slot.ours) != 0) return;
  if (::tcgetattr(slot.fd, &slot.in_effect) != 0) slot.in_effect = slot.ours;
  slot.applied = 1;
}

// Puts the found modes back, unless someone else has set other modes since ours: a pager
// reading the program's output saves the modes it finds (ours) and sets its own; putting
// ours back under it would break its keys, and its own restore at its end puts ours back.
void Restore(Slot& slot) {
  if (!slot.applied) return;
  termios now{};
  if (::tcgetattr(slot.fd, &now) == 0 && SameModes(now, slot.in_effect)) {
    ::tcsetattr(slot.fd, TCSANOW, &slot.found);
  }
  slot.applied = 0;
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

// Reads the terminal until the pending cursor answer is there or its time is up, then
// whatever is already waiting once more. Only with the program's modes in effect: in the
// shell's modes the answer would be echoed, and from the background the read would stop
// the process.
void AwaitAnswer() {
  if (!g_answer_pending) return;
  g_answer_pending = 0;
  const Slot& slot = Get(g_answer_slot);
  if (!slot.applied) return;
  // The answer and what came before it; the tail is kept when it fills up, so that an
  // answer behind many keys is still found.
  char bytes[128];
  size_t length = 0;
  for (;;) {
    const int64_t left_ns = g_answer_until_ns - MonotonicNs();
    const int wait_ms = left_ns > 0 ? static_cast<int>((left_ns + 999999) / 1000000) : 0;
    pollfd p{slot.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLIN) == 0) return;
    if (length == sizeof bytes) {
      for (size_t k = 0; k < sizeof bytes / 2; ++k) bytes[k] = bytes[k + sizeof bytes / 2];
      length = sizeof bytes / 2;
    }
    const ssize_t n = ::read(slot.fd, bytes + length, sizeof bytes - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    length += static_cast<size_t>(n);
    CursorReport report;
    if (FindCursorReport(std::string_view(bytes, length), 0, report)) return;
  }
}

void RestoreAll() {
  AwaitAnswer();
  if (g_line_end_length > 0) {
    Write(g_line_end, static_cast<size_t>(g_line_end_length));
    g_line_end_length = 0;
  }
  Restore(Get(ModeSlot::kKeyboard));
  if (g_autowrap_off) {
    static const char kAutowrapOn[] = "\x1b[?7h";
    Write(kAutowrapOn, sizeof kAutowrapOn - 1);
    g_autowrap_off = 0;
  }
}

void CountScreenChange() { g_screen_epoch = g_screen_epoch + 1; }

void OnTerminatingSignal(int signal_number) {
  const int saved_errno = errno;
  RestoreAll();
  // Blocked while the handler runs, the raised signal takes its default effect as soon
  // as the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

void OnStop(int signal_number);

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

struct sigaction HandlerAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  action.sa_mask = GuardedSignals();  // one handler at a time
  return action;
}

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
  const struct sigaction action = HandlerAction(OnStop);
  ::sigaction(SIGTSTP, &action, nullptr);
  if (g_guarding) Apply(Get(ModeSlot::kKeyboard));
  CountScreenChange();
  errno = saved_errno;
}

void OnContinue(int /*signal_number*/) {
  const int saved_errno = errno;
  CountScreenChange();
  // The modes may have changed while the program was stopped (a shell sets its own, and
  // SIGSTOP gave no chance to restore): apply ours again, unless in the background.
  if (g_guarding) Apply(Get(ModeSlot::kKeyboard));
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) { CountScreenChange(); }

void RestoreAtExit() {
  GuardedSection block;
  RestoreAll();
}

bool Install(int signal_number, void (*handler)(int), struct sigaction& previous) {
  if (::sigaction(signal_number, nullptr, &previous) != 0) return false;
  if (previous.sa_handler == SIG_IGN) return false;
  const struct sigaction action = HandlerAction(handler);
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

GuardedSection::GuardedSection() {
  const sigset_t set = GuardedSignals();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

GuardedSection::~GuardedSection() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool IsForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  // A terminal that is not the controlling one has no job control: it is ours to use.
  return group < 0 || group == ::getpgrp();
}

termios KeyboardModes(const termios& found, bool signal_keys) {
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

void TakeModes(ModeSlot which, int fd, const termios& found, const termios& ours) {
  GuardedSection block;
  Slot& slot = Get(which);
  Restore(slot);
  slot.fd = fd;
  slot.found = found;
  slot.ours = ours;
  slot.taken = 1;
}

void ChangeModes(ModeSlot which, const termios& ours) {
  GuardedSection block;
  Slot& slot = Get(which);
  slot.ours = ours;
  if (slot.applied) Apply(slot);
}

void ApplyModes(ModeSlot which) {
  GuardedSection block;
  Apply(Get(which));
}

void ReleaseModes(ModeSlot which) {
  GuardedSection block;
  Slot& slot = Get(which);
  Restore(slot);
  slot.taken = 0;
}

bool ModesApplied(ModeSlot which) { return Get(which).applied != 0; }

void NoteAutowrapOff(bool off) {
  GuardedSection block;
  g_autowrap_off = off ? 1 : 0;
}

bool AutowrapOff() { return g_autowrap_off != 0; }

void NoteLineEnd(std::string_view sequence) {
  GuardedSection block;
  if (sequence.size() > sizeof g_line_end) sequence = {};
  for (size_t k = 0; k < sequence.size(); ++k) g_line_end[k] = sequence[k];
  g_line_end_length = static_cast<sig_atomic_t>(sequence.size());
}

void NoteAnswerPending(ModeSlot slot, int wait_ms) {
  GuardedSection block;
  g_answer_slot = slot;
  g_answer_until_ns = MonotonicNs() + static_cast<int64_t>(wait_ms) * 1000000;
  g_answer_pending = 1;
}

void NoteAnswerArrived() {
  GuardedSection block;
  g_answer_pending = 0;
}

bool AnswerPending() { return g_answer_pending != 0; }

void AwaitPendingAnswer() {
  GuardedSection block;
  AwaitAnswer();
}

unsigned ScreenEpoch() { return static_cast<unsigned>(g_screen_epoch); }

void InstallModeGuards() {
  GuardedSection block;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;
  const struct sigaction terminating = HandlerAction(OnTerminatingSignal);
  g_terminating_handlers.Uninstall();
  g_terminating_handlers.Install(rtl::signals::Terminating(), terminating);
  g_terminating_handlers.Install(rtl::signals::Faults(), terminating);
  g_stop_installed = Install(SIGTSTP, OnStop, g_previous_stop);
  g_continue_installed = Install(SIGCONT, OnContinue, g_previous_continue);
  g_resize_installed = Install(SIGWINCH, OnResize, g_previous_resize);
  g_guarding = 1;
}

void UninstallModeGuards() {
  GuardedSection block;
  g_guarding = 0;
  g_terminating_handlers.Uninstall();
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  if (g_continue_installed) ::sigaction(SIGCONT, &g_previous_continue, nullptr);
  if (g_resize_installed) ::sigaction(SIGWINCH, &g_previous_resize, nullptr);
  g_stop_installed = g_continue_installed = g_resize_installed = false;
}

}  // namespace qv::terminal
