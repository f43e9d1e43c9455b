// The signals that end the process, in one list, and what the caller made of them. A
// signal the caller ignores (nohup's SIGHUP, SIGINT and SIGQUIT of a script's `&` job,
// `trap '' TERM`) stays ignored: no part of the program catches or blocks it.
#pragma once

#include <signal.h>

#include <array>
#include <span>

namespace rtl::signals {

// Notes the dispositions the process started with. Called once at start-up, before the
// program sets any disposition of its own.
void NoteStartupDispositions();

// Ignores SIGPIPE and SIGXFSZ, so that a closed pipe and a file-size limit (ulimit -f) make
// a write fail (EPIPE, EFBIG) and are reported, instead of ending the process in the
// middle of a save. Called once at start-up, after NoteStartupDispositions.
void IgnoreWriteSignals();

// The asynchronous signals whose default action ends the process. SIGPIPE and SIGXFSZ are
// not among them: the program ignores both, so that a broken pipe and a file-size limit
// are reported as failed writes.
std::span<const int> Terminating();

// The faults and the abort (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): caught to put the
// terminal back, never blocked.
std::span<const int> Faults();

// True when the caller ignored the signal at start-up, or it is ignored now.
bool Ignored(int signal_number);

// True when the caller ignored the signal at start-up (also SIGPIPE and SIGXFSZ, which the
// program ignores itself afterwards).
bool IgnoredAtStart(int signal_number);

// Ends the process by SIGPIPE, as a write into a pipe without reader does in any filter
// (the shell shows 141), unless the caller ignored SIGPIPE at start-up: then it returns,
// and the caller reports the closed output itself.
void EndByBrokenPipe();

// The terminating signals that the caller did not ignore.
sigset_t TerminatingSet();

// Blocks the terminating signals that the caller did not ignore while it lives. One that
// comes meanwhile waits and takes effect as the earlier mask comes back.
class BlockTerminating {
 public:
  BlockTerminating();
  ~BlockTerminating();
  BlockTerminating(const BlockTerminating&) = delete;
  BlockTerminating& operator=(const BlockTerminating&) = delete;

  // True when one of the blocked signals has come and waits.
  bool SignalWaiting() const;

 private:
  sigset_t blocked_;
  sigset_t previous_;
};

// What the terminal's record does when a signal comes. Each reaction runs inside a handler
// with `blocked` blocked (one at a time) and must be async-signal-safe; errno is kept.
struct Reactions {
  // Before a terminating signal or a fault takes its default effect (the process ends).
  void (*ending)(int signal_number) = nullptr;
  // Before the process stops for SIGTSTP (Ctrl+Z).
  void (*stopping)() = nullptr;
  // After the process continued: SIGCONT, and the return from a stop.
  void (*continued)() = nullptr;
  // SIGWINCH: the window's size changed.
  void (*resized)() = nullptr;
  sigset_t blocked{};
};

// Installs the reactions for the terminating signals, the faults, SIGTSTP, SIGCONT and
// SIGWINCH, each only where the caller did not ignore the signal; installing again
// replaces them. UninstallReactions puts the previous dispositions back.
void InstallReactions(const Reactions& reactions);
void UninstallReactions();

// Handlers installed for a list of signals, each only where the caller did not ignore it;
// Uninstall (or the destructor) puts the previous dispositions back.
class Handlers {
 public:
  Handlers() = default;
  ~Handlers() { Uninstall(); }
  Handlers(const Handlers&) = delete;
  Handlers& operator=(const Handlers&) = delete;

  void Install(std::span<const int> signal_numbers, const struct sigaction& action);
  void Uninstall();

 private:
  struct Entry {
    int signal_number;
    struct sigaction previous;
  };
  std::array<Entry, 32> entries_{};
  int count_ = 0;
};

}  // namespace rtl::signals
