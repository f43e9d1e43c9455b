// The threads the sort and the index steps share out their work on: as many as the
// processors the process may run on. Nothing here writes to the console.
#pragma once

#include <functional>
#include <thread>

namespace rtl {

// The processors in the process's affinity mask, at least 1.
int AvailableProcessors();

// The number of threads to use: AvailableProcessors() unless a test has set another.
int ThreadCount();
// For tests: 1 or more fixes the count in this process; 0 returns to the affinity mask.
void SetThreadCountForTesting(int count);

// Runs body(0) on the calling thread and body(1) .. body(count - 1) on threads of their
// own, and returns when all have returned. An exception of any of them is raised again
// here (the first by thread number) once all have ended.
void RunOnThreads(int count, const std::function<void(int)>& body);

// Runs body(piece) once for each piece 0 .. pieces - 1 on up to ThreadCount() threads, the
// calling one among them; the threads take the pieces in turn, so the work is done whole
// even where fewer threads could be started. Returns when all pieces are done; raises the
// first exception as RunOnThreads does. `on_main_thread`, when given, is called on the
// calling thread after each piece it did. Once a piece or `on_main_thread` has raised, no
// thread takes a further piece: a step is stopped by raising from `on_main_thread`, and
// it ends as soon as the pieces in hand are done.
void ForEachPiece(int pieces, const std::function<void(int)>& body,
                  const std::function<void()>& on_main_thread = nullptr);

// Starts a thread for RunOnThreads. No asynchronous signal is ever delivered to it: they
// all go to the main thread, whose handlers keep the terminal and the save in order while
// it works; a fault of the thread itself still reaches its handler.
std::thread StartWorkerThread(std::function<void()> body);

// Hints that the memory at `address` is read soon; does nothing where there is no hint.
inline void PrefetchForRead(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

}  // namespace rtl
