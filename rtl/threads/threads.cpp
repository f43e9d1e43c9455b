#include "rtl/threads/threads.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace rtl {
namespace {

std::atomic<int> g_test_count{0};

}  // namespace

int ThreadCount() {
  const int fixed = g_test_count.load(std::memory_order_relaxed);
  if (fixed > 0) return fixed;
  // Asked once: the affinity mask of a run does not change under it.
  static const int available = AvailableProcessors();
  return available;
}

void SetThreadCountForTesting(int count) {
  g_test_count.store(count > 0 ? count : 0, std::memory_order_relaxed);
}

void RunOnThreads(int count, const std::function<void(int)>& body) {
  std::vector<std::exception_ptr> errors(static_cast<size_t>(count > 1 ? count : 1));
  std::vector<std::thread> threads;
  // All room first: a failed allocation after the first start would leave a joinable
  // thread behind, and its destructor would end the process.
  threads.reserve(static_cast<size_t>(count > 1 ? count - 1 : 0));
  const auto guarded = [&](int k) {
    try {
      body(k);
    } catch (...) {
      errors[static_cast<size_t>(k)] = std::current_exception();
    }
  };
  for (int k = 1; k < count; ++k) {
    try {
      threads.push_back(StartWorkerThread([&guarded, k] { guarded(k); }));
    } catch (const std::system_error&) {
      break;  // no further thread: the work is shared out by the threads there are
    }
  }
  guarded(0);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

void ForEachPieceOnThread(int pieces, const std::function<void(int, int)>& body,
                          const std::function<void()>& on_main_thread) {
  if (pieces <= 0) return;
  std::atomic<int> next{0};
  const int threads = std::min(ThreadCount(), pieces);
  RunOnThreads(threads, [&](int thread) {
    try {
      for (;;) {
        const int piece = next.fetch_add(1, std::memory_order_relaxed);
        if (piece >= pieces) return;
        body(piece, thread);
        if (thread == 0 && on_main_thread) on_main_thread();
      }
    } catch (...) {
      // The step has failed or been stopped: no thread takes a further piece.
      next.store(pieces, std::memory_order_relaxed);
      throw;
    }
  });
}

void ForEachPiece(int pieces, const std::function<void(int)>& body,
                  const std::function<void()>& on_main_thread) {
  ForEachPieceOnThread(
      pieces, [&body](int piece, int) { body(piece); }, on_main_thread);
}

std::vector<size_t> CutIntoPieces(size_t size, const PieceCut& cut) {
  std::vector<size_t> starts = {0};
  if (size == 0) return starts;
  const size_t piece_size = cut.piece_size > 0 ? cut.piece_size : 1;
  for (;;) {
    const size_t begin = starts.back();
    if (size - begin <= piece_size) break;
    size_t end = begin + piece_size;
    if (cut.safe_end) end = std::min(size, std::max(end, cut.safe_end(end)));
    if (end >= size) break;
    starts.push_back(end);
  }
  starts.push_back(size);
  return starts;
}

}  // namespace rtl
