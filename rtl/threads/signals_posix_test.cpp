#include "rtl/threads/signals_posix.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include "rtl/threads/threads.h"

namespace {

// Sets a disposition for the test's duration and puts the earlier one back.
class Disposition {
 public:
  Disposition(int signal_number, void (*handler)(int)) : signal_number_(signal_number) {
    struct sigaction action {};
    action.sa_handler = handler;
    ::sigaction(signal_number, &action, &previous_);
  }
  ~Disposition() { ::sigaction(signal_number_, &previous_, nullptr); }

 private:
  int signal_number_;
  struct sigaction previous_;
};

bool Blocked(int signal_number) {
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  return ::sigismember(&mask, signal_number) == 1;
}

void Caught(int) {}

TEST(Signals, WhatTheCallerIgnoresIsNeitherBlockedNorCaught) {
  const Disposition ignored(SIGUSR1, SIG_IGN);
  const Disposition defaulted(SIGUSR2, SIG_DFL);
  rtl::signals::NoteStartupDispositions();
  {
    const rtl::signals::BlockTerminating block;
    EXPECT_FALSE(Blocked(SIGUSR1));
    EXPECT_TRUE(Blocked(SIGUSR2));
    EXPECT_TRUE(Blocked(SIGTERM) || rtl::signals::Ignored(SIGTERM));
    // An ignored signal that comes is dropped: nothing waits.
    ::raise(SIGUSR1);
    EXPECT_FALSE(block.SignalWaiting());
    ::raise(SIGUSR2);
    EXPECT_TRUE(block.SignalWaiting());
    // Ignoring it discards the waiting one, so that its default action never runs.
    const Disposition drop(SIGUSR2, SIG_IGN);
  }
  EXPECT_FALSE(Blocked(SIGUSR2));

  struct sigaction action {};
  action.sa_handler = Caught;
  {
    rtl::signals::Handlers handlers;
    handlers.Install(rtl::signals::Terminating(), action);
    struct sigaction now {};
    ::sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(SIG_IGN, now.sa_handler);
    ::sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(&Caught, now.sa_handler);
  }
  struct sigaction after {};
  ::sigaction(SIGUSR2, nullptr, &after);
  EXPECT_EQ(SIG_DFL, after.sa_handler);
  rtl::signals::NoteStartupDispositions();
}

TEST(Signals, PipeAndFileSizeAreNoTerminatingSignals) {
  for (const int s : rtl::signals::Terminating()) {
    EXPECT_NE(SIGPIPE, s);
    EXPECT_NE(SIGXFSZ, s);
    EXPECT_NE(SIGSEGV, s);
  }
  // They are ignored instead, so that the write fails and is reported.
  const Disposition pipe(SIGPIPE, SIG_DFL);
  const Disposition file_size(SIGXFSZ, SIG_DFL);
  rtl::signals::IgnoreWriteSignals();
  EXPECT_TRUE(rtl::signals::Ignored(SIGPIPE));
  EXPECT_TRUE(rtl::signals::Ignored(SIGXFSZ));
}

}  // namespace

// The sort's worker threads never take an asynchronous signal: a SIGTERM handled on a
// worker would restore the terminal while the main thread goes on changing it.
TEST(Signals, WorkerThreadsLeaveAsynchronousSignalsToTheMainThread) {
  sigset_t worker_mask;
  ::sigemptyset(&worker_mask);
  rtl::RunOnThreads(2, [&](int thread) {
    if (thread == 1) ::pthread_sigmask(SIG_SETMASK, nullptr, &worker_mask);
  });
  for (const int s : rtl::signals::Terminating()) {
    EXPECT_EQ(1, ::sigismember(&worker_mask, s)) << s;
  }
  for (const int s : {SIGTSTP, SIGCONT, SIGWINCH})
    EXPECT_EQ(1, ::sigismember(&worker_mask, s)) << s;
  for (const int s : rtl::signals::Faults()) EXPECT_EQ(0, ::sigismember(&worker_mask, s)) << s;
  EXPECT_FALSE(Blocked(SIGTERM));
}
