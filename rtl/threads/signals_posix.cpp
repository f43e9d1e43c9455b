/*
 * Catches the signals that end, stop or continue the process or report a new window size, and runs
 * the installed reactions around their default effects. NoteStartupDispositions has to run before
 * IgnoreWriteSignals, since later decisions to block, catch or end by a signal depend on what was
 * ignored at the start. InstallReactions stores the reactions in g_reactions, where the handlers
 * read them, and keeps the replaced dispositions in four Handlers objects for putting back.
 * BlockTerminating works apart from these, through the signal mask of the calling thread.
 */
#include "rtl/threads/signals_posix.h"

#include <cerrno>

namespace rtl::signals {
namespace {

// One list serves for noting, blocking and catching. With SIGSTKFLT it has 13 signals; together
// with the 5 faults they take 18 of the 32 entries of a Handlers object, and Install drops what
// does not fit.
constexpr int kTerminating[] = {
    SIGHUP,    SIGINT,    SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The signals the program ignores itself once their start-up disposition is noted.
constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

// The signals ignored at start-up; written once, before any handler is installed.
sigset_t g_ignored_at_start;
// Until this is true, g_ignored_at_start says nothing and the current disposition is asked
// instead.
bool g_noted = false;

// A null new action only queries. A failing query counts as not ignored.
bool IgnoredNow(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// The reactions installed, and the dispositions they replaced. Written only with the
// signals of `blocked` blocked, read by the handlers.
Reactions g_reactions;

struct Installed {
  Handlers ending;
  Handlers stop;
  Handlers continuing;
  Handlers resize;
};

// Built on the first call. At a normal exit its destructor uninstalls whatever is still installed.
Installed& TheInstalled() {
  static Installed installed;
  return installed;
}

// Reads g_reactions.blocked, so g_reactions must be assigned before an action is built. SA_RESTART
// lets restartable system calls go on after the handler instead of failing with EINTR.
struct sigaction HandlerAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  action.sa_mask = g_reactions.blocked;
  return action;
}

void OnEnding(int signal_number) {
  // A handler can interrupt code between a failed call and its look at errno, so the value is put
  // back at the end.
  const int saved_errno = errno;
  g_reactions.ending(signal_number);
  // Blocked while the handler runs, the raised signal takes its default effect as soon
  // as the handler returns.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
  errno = saved_errno;
}

// The default action has to be in place for the process to stop at all, so the handler takes
// itself out, raises the signal again and unblocks it. Execution goes on from there once the
// process is continued.
void OnStop(int /*signal_number*/) {
  const int saved_errno = errno;
  g_reactions.stopping();
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);
  sigset_t stop;
  sigset_t previous;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, &previous);  // the process stops here
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  // Without this the next Ctrl+Z would stop the process with no call of `stopping`. SIGTSTP is
  // blocked again by now, so one that comes early waits until the handler returns.
  const struct sigaction action = HandlerAction(OnStop);
  ::sigaction(SIGTSTP, &action, nullptr);
  // OnContinue may run for the same SIGCONT, so `continued` must bear being called twice for one
  // resume.
  g_reactions.continued();
  errno = saved_errno;
}

void OnContinue(int /*signal_number*/) {
  const int saved_errno = errno;
  g_reactions.continued();
  errno = saved_errno;
}

void OnResize(int /*signal_number*/) {
  const int saved_errno = errno;
  g_reactions.resized();
  errno = saved_errno;
}

constexpr int kStop[] = {SIGTSTP};
constexpr int kContinue[] = {SIGCONT};
constexpr int kResize[] = {SIGWINCH};

}  // namespace

void NoteStartupDispositions() {
  ::sigemptyset(&g_ignored_at_start);
  for (const int s : kTerminating) {
    if (IgnoredNow(s)) ::sigaddset(&g_ignored_at_start, s);
  }
  // Noting again after IgnoreWriteSignals would record the program's own SIG_IGN as the caller's,
  // and EndByBrokenPipe would then return instead of ending the process.
  for (const int s : kWriteSignals) {
    if (IgnoredNow(s)) ::sigaddset(&g_ignored_at_start, s);
  }
  g_noted = true;
}

void IgnoreWriteSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::span<const int> Terminating() { return kTerminating; }

std::span<const int> Faults() { return kFaults; }

bool Ignored(int signal_number) {
  return (g_noted && ::sigismember(&g_ignored_at_start, signal_number) == 1) ||
         IgnoredNow(signal_number);
}

// Differs from Ignored after IgnoreWriteSignals: a SIGPIPE the caller left alone is ignored now,
// but was not at the start.
bool IgnoredAtStart(int signal_number) {
  return g_noted ? ::sigismember(&g_ignored_at_start, signal_number) == 1
                 : IgnoredNow(signal_number);
}

void EndByBrokenPipe() {
  if (IgnoredAtStart(SIGPIPE)) return;
  ::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe;
  ::sigemptyset(&pipe);
  ::sigaddset(&pipe, SIGPIPE);
  ::sigprocmask(SIG_UNBLOCK, &pipe, nullptr);  // a mask inherited from the caller included
  ::raise(SIGPIPE);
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

// Restores the whole earlier mask, so nested objects must end in reverse order and on the thread
// that made them.
BlockTerminating::~BlockTerminating() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

// Only looks: a waiting signal stays pending and still takes effect when the destructor restores
// the mask.
bool BlockTerminating::SignalWaiting() const {
  sigset_t pending;
  ::sigpending(&pending);
  for (const int s : kTerminating) {
    if (::sigismember(&blocked_, s) == 1 && ::sigismember(&pending, s) == 1) return true;
  }
  return false;
}

void Handlers::Install(std::span<const int> signal_numbers, const struct sigaction& action) {
  for (const int s : signal_numbers) {
    if (count_ == static_cast<int>(entries_.size())) return;
    if (Ignored(s)) continue;
    Entry& entry = entries_[static_cast<size_t>(count_)];
    // The old disposition goes straight into the free slot. The slot counts only on success, so
    // after a failure the next signal reuses it.
    if (::sigaction(s, &action, &entry.previous) != 0) continue;
    entry.signal_number = s;
    ++count_;
  }
}

void Handlers::Uninstall() {
  // Going backwards leaves the oldest disposition in place if a signal was installed twice.
  while (count_ > 0) {
    --count_;
    const Entry& entry = entries_[static_cast<size_t>(count_)];
    ::sigaction(entry.signal_number, &entry.previous, nullptr);
  }
}

void InstallReactions(const Reactions& reactions) {
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &reactions.blocked, &previous);
  g_reactions = reactions;
  Installed& h = TheInstalled();
  // Uninstalling first matters: otherwise the new entries would record OnEnding itself as the
  // previous disposition, and the original one could not be put back from them.
  h.ending.Uninstall();
  h.ending.Install(kTerminating, HandlerAction(OnEnding));
  h.ending.Install(kFaults, HandlerAction(OnEnding));
  h.stop.Uninstall();
  h.stop.Install(kStop, HandlerAction(OnStop));
  h.continuing.Uninstall();
  h.continuing.Install(kContinue, HandlerAction(OnContinue));
  h.resize.Uninstall();
  h.resize.Install(kResize, HandlerAction(OnResize));
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void UninstallReactions() {
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &g_reactions.blocked, &previous);
  Installed& h = TheInstalled();
  h.ending.Uninstall();
  h.stop.Uninstall();
  h.continuing.Uninstall();
  h.resize.Uninstall();
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace rtl::signals
