// The threads the sort and the index steps share out their work on: as many as the
// processors the process may run on. Nothing here writes to the console.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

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

// The same, with the number (0 .. ThreadCount() - 1, 0 the calling thread) of the thread
// that runs the piece: for what each thread keeps for itself (a collator, a store).
void ForEachPieceOnThread(int pieces, const std::function<void(int piece, int thread)>& body,
                          const std::function<void()>& on_main_thread = nullptr);

// Piecewise work on an input of `size` positions (bytes, code units, entries): the input is
// cut into pieces of `piece_size` positions, each end moved forward to a safe boundary, the
// pieces are run as ForEachPiece runs them, and their results are stitched together in
// order. Since a thread takes one piece at least, `piece_size` is also the least work a
// thread is started for: an input of one piece runs on the calling thread alone.
struct PieceCut {
  PieceCut(size_t size_of_piece, std::function<size_t(size_t at)> safe = nullptr)
      : piece_size(size_of_piece), safe_end(std::move(safe)) {}
  size_t piece_size;
  // The first position at or after `at` (< size) where a piece may end, so that the pieces
  // give what the whole would; `size` when there is none. Empty: any position.
  std::function<size_t(size_t at)> safe_end;
};

// The piece starts for CutIntoPieces' input, followed by `size`: {0, size} for one piece,
// {0} for an empty input.
std::vector<size_t> CutIntoPieces(size_t size, const PieceCut& cut);

// One piece of a RunPiecewise run: positions [begin, end) of the input.
struct Piece {
  int index = 0;
  int thread = 0;  // as for ForEachPieceOnThread
  size_t begin = 0;
  size_t end = 0;
  size_t Size() const { return end - begin; }
};

// Cuts [0, size) by `cut`, runs work(piece) for each piece on the threads (`on_main_thread`
// as for ForEachPiece), then calls stitch(piece, result) on the calling thread for each
// piece in order, with what `work` returned (nothing when it returns void). Raises as
// ForEachPiece; nothing is then stitched. Returns the number of pieces.
template <class Work, class Stitch>
int RunPiecewise(size_t size, const PieceCut& cut, Work&& work, Stitch&& stitch,
                 const std::function<void()>& on_main_thread = nullptr) {
  const std::vector<size_t> starts = CutIntoPieces(size, cut);
  const int pieces = static_cast<int>(starts.size()) - 1;
  const auto piece_at = [&starts](int index, int thread) {
    const auto k = static_cast<size_t>(index);
    return Piece{index, thread, starts[k], starts[k + 1]};
  };
  using Result = std::invoke_result_t<Work&, const Piece&>;
  if constexpr (std::is_void_v<Result>) {
    ForEachPieceOnThread(
        pieces, [&](int index, int thread) { work(piece_at(index, thread)); }, on_main_thread);
    for (int index = 0; index < pieces; ++index) stitch(piece_at(index, 0));
  } else {
    std::vector<Result> results(static_cast<size_t>(pieces > 0 ? pieces : 0));
    ForEachPieceOnThread(
        pieces,
        [&](int index, int thread) {
          results[static_cast<size_t>(index)] = work(piece_at(index, thread));
        },
        on_main_thread);
    for (int index = 0; index < pieces; ++index) {
      stitch(piece_at(index, 0), std::move(results[static_cast<size_t>(index)]));
    }
  }
  return pieces;
}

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
