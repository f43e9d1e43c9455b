/*
 * Tracks which terminating signals are ignored, blocks the others for a scope, and installs and
 * removes handlers. The dispositions noted at start-up feed the ignore test, which both the
 * blocked set and handler installation consult, so noting has to come first.
 */
#include "rtl/signals_posix.h"

namespace rtl::signals {
namespace {

constexpr int kTerminating[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The signals ignored at start-up; written once, before any handler is installed.
sigset_t g_ignored_at_start;
bool g_noted = false;

// With a null new action, sigaction only reports the current disposition and changes nothing.
bool IgnoredNow(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void NoteStartupDispositions() {
  ::sigemptyset(&g_ignored_at_start);
  for (const int s : kTerminating) {
    if (IgnoredNow(s)) ::sigaddset(&g_ignored_at_start, s);
  }
  g_noted = true;
}

std::span<const int> Terminating() { return kTerminating; }

std::span<const int> Faults() { return kFaults; }

// The start-up note still counts after a disposition has changed; the live query covers signals
// outside the note, such as the faults.
bool Ignored(int signal_number) {
  return (g_noted && ::sigismember(&g_ignored_at_start, signal_number) == 1) ||
         IgnoredNow(signal_number);
}

sigset_t TerminatingSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int s : kTerminating) {
    if (!Ignored(s)) ::sigaddset(&set, s);
  }
  return set;
}

BlockTerminating::BlockTerminating() : blocked_(TerminatingSet()) {
  ::sigprocmask(SIG_BLOCK, &blocked_, &previous_);
}

// Putting back the saved mask, not unblocking the set, keeps signals blocked that were so before,
// as when two scopes nest.
BlockTerminating::~BlockTerminating() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

bool BlockTerminating::SignalWaiting() const {
  sigset_t pending;
  ::sigpending(&pending);
  for (const int s : kTerminating) {
    // Signals outside this object's own set don't count, even if pending.
    if (::sigismember(&blocked_, s) == 1 && ::sigismember(&pending, s) == 1) return true;
  }
  return false;
}

void Handlers::Install(std::span<const int> signal_numbers, const struct sigaction& action) {
  for (const int s : signal_numbers) {
    if (count_ == static_cast<int>(entries_.size())) return;
    if (Ignored(s)) continue;
    Entry& entry = entries_[static_cast<size_t>(count_)];
    // On failure count_ stays put, so the next signal reuses this entry.
    if (::sigaction(s, &action, &entry.previous) != 0) continue;
    entry.signal_number = s;
    ++count_;
  }
}

// Undone last to first: if a signal was installed twice, its oldest disposition is restored last
// and stays.
void Handlers::Uninstall() {
  while (count_ > 0) {
    --count_;
    const Entry& entry = entries_[static_cast<size_t>(count_)];
    ::sigaction(entry.signal_number, &entry.previous, nullptr);
  }
}

}  // namespace rtl::signals
