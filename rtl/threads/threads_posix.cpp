// Threads on Linux: the processors of the affinity mask (sched_getaffinity, not POSIX),
// and worker threads that never receive an asynchronous signal.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <utility>

#include "rtl/threads/signals_posix.h"
#include "rtl/threads/threads.h"

namespace rtl {

int AvailableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? count : 1;
}

std::thread StartWorkerThread(std::function<void()> body) {
  // A new thread takes the signal mask of the thread that makes it: every signal but the
  // faults is blocked for the moment of the creation. A fault that is blocked would end
  // the process without its handler, so those stay open.
  sigset_t all;
  ::sigfillset(&all);
  for (const int s : signals::Faults()) ::sigdelset(&all, s);
  sigset_t previous;
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  struct Restore {
    const sigset_t& mask;
    ~Restore() { ::pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
  } restore{previous};
  return std::thread(std::move(body));
}

}  // namespace rtl
