#include "lib/terminal_modes_posix.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qv::terminal {
namespace {

// What the signal handlers need of one slot; written only with the signals blocked.
struct Slot {
  int fd = -1;
  termios found{};
  termios ours{};
  volatile sig_atomic_t taken = 0;
  volatile sig_atomic_t applied = 0;
};

Slot g_slots[2];
volatile sig_atomic_t g_guarding = 0;
volatile sig_atomic_t g_autowrap_off = 0;
volatile sig_atomic_t g_screen_epoch = 0;

Slot& Get(ModeSlot slot) { return g_slots[static_cast<int>(slot)]; }

constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT,
                                       SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kCount = sizeof kTerminatingSignals / sizeof kTerminatingSignals[0];
struct sigaction g_previous[kCount];
bool g_installed[kCount] = {};
struct sigaction g_previous_stop;
struct sigaction g_previous_continue;
struct sigaction g_previous_resize;
bool g_stop_installed = false;
bool g_continue_installed = false;
bool g_resize_installed = false;

// The handlers use only what follows up to the handlers themselves: async-signal-safe.

void Apply(Slot& slot) {
  if (!slot.taken || !IsForeground(slot.fd)) return;
  if (::tcsetattr(slot.fd, TCSANOW, &slot.ours) == 0) slot.applied = 1;
}

void Restore(Slot& slot) {
  if (!slot.applied) return;
  ::tcsetattr(slot.fd, TCSANOW, &slot.found);
  slot.applied = 0;
}

void RestoreAll() {
  Restore(Get(ModeSlot::kReport));
  Restore(Get(ModeSlot::kKeyboard));
  if (g_autowrap_off) {
    static const char kAutowrapOn[] = "\x1b[?7h";
    const ssize_t ignored = ::write(STDOUT_FILENO, kAutowrapOn, sizeof kAutowrapOn - 1);
    (void)ignored;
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
  for (int s : kTerminatingSignals) ::sigaddset(&set, s);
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

// The program's own mode changes run with the guarded signals blocked, so that a handler
// never sees a half-written slot.
class SignalBlock {
 public:
  SignalBlock() {
    const sigset_t set = GuardedSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

void RestoreAtExit() {
  SignalBlock block;
  RestoreAll();
}

bool Install(int signal_number, void (*handler)(int), struct sigaction& previous) {
  if (::sigaction(signal_number, nullptr, &previous) != 0) return false;
  if (previous.sa_handler == SIG_IGN) return false;
  const struct sigaction action = HandlerAction(handler);
  return ::sigaction(signal_number, &action, nullptr) == 0;
}

}  // namespace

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
  SignalBlock block;
  Slot& slot = Get(which);
  Restore(slot);
  slot.fd = fd;
  slot.found = found;
  slot.ours = ours;
  slot.taken = 1;
}

void ChangeModes(ModeSlot which, const termios& ours) {
  SignalBlock block;
  Slot& slot = Get(which);
  slot.ours = ours;
  if (slot.applied) Apply(slot);
}

void ApplyModes(ModeSlot which) {
  SignalBlock block;
  Apply(Get(which));
}

void ReleaseModes(ModeSlot which) {
  SignalBlock block;
  Slot& slot = Get(which);
  Restore(slot);
  slot.taken = 0;
}

bool ModesApplied(ModeSlot which) { return Get(which).applied != 0; }

void NoteAutowrapOff(bool off) {
  SignalBlock block;
  g_autowrap_off = off ? 1 : 0;
}

bool AutowrapOff() { return g_autowrap_off != 0; }

unsigned ScreenEpoch() { return static_cast<unsigned>(g_screen_epoch); }

void InstallModeGuards() {
  SignalBlock block;
  static bool exit_hook = false;
  if (!exit_hook) exit_hook = std::atexit(RestoreAtExit) == 0;
  for (int k = 0; k < kCount; ++k) {
    g_installed[k] = Install(kTerminatingSignals[k], OnTerminatingSignal, g_previous[k]);
  }
  g_stop_installed = Install(SIGTSTP, OnStop, g_previous_stop);
  g_continue_installed = Install(SIGCONT, OnContinue, g_previous_continue);
  g_resize_installed = Install(SIGWINCH, OnResize, g_previous_resize);
  g_guarding = 1;
}

void UninstallModeGuards() {
  SignalBlock block;
  g_guarding = 0;
  for (int k = 0; k < kCount; ++k) {
    if (g_installed[k]) ::sigaction(kTerminatingSignals[k], &g_previous[k], nullptr);
    g_installed[k] = false;
  }
  if (g_stop_installed) ::sigaction(SIGTSTP, &g_previous_stop, nullptr);
  if (g_continue_installed) ::sigaction(SIGCONT, &g_previous_continue, nullptr);
  if (g_resize_installed) ::sigaction(SIGWINCH, &g_previous_resize, nullptr);
  g_stop_installed = g_continue_installed = g_resize_installed = false;
}

}  // namespace qv::terminal
