#include "rtl/text/string_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "rtl/memory/large_blocks.h"
#include "rtl/text/collation.h"
#include "rtl/threads/quick_sort.h"
#include "rtl/threads/threads.h"

namespace rtl {

StringList::Span StringList::Place(TextView text) {
  if (text.empty()) return Span{0, 0};
  if (compact_) Widen();
  const std::less_equal<const char16_t*> at_most;
  const char16_t* begin = storage_.data();
  const char16_t* end = begin + storage_.size();
  if (at_most(begin, text.data()) && at_most(text.data() + text.size(), end)) {
    return Span{static_cast<uint32_t>(text.data() - begin), static_cast<uint32_t>(text.size())};
  }
  if (text.size() > std::numeric_limits<uint32_t>::max() - storage_.size()) {
    throw std::bad_alloc();
  }
  const auto offset = static_cast<uint32_t>(storage_.size());
  storage_.insert(storage_.end(), text.begin(), text.end());
  return Span{offset, static_cast<uint32_t>(text.size())};
}

void StringList::Clear() {
  // Give the memory back: the list is usually refilled with far fewer entries.
  UnitBuffer().swap(storage_);
  Latin1Buffer().swap(compact_storage_);
  compact_ = false;
  BulkVector<Span>().swap(spans_);
}

void StringList::Widen() {
  if (!compact_) return;
  // The spans stay: a character is one unit in either storage.
  storage_.assign(compact_storage_.begin(), compact_storage_.end());
  Latin1Buffer().swap(compact_storage_);
  compact_ = false;
}

void StringList::AppendAll(const StringList& other) {
  if (&other == this) {
    const size_t count = spans_.size();
    spans_.reserve(2 * count);
    for (size_t k = 0; k < count; ++k) spans_.push_back(spans_[k]);
    return;
  }
  size_t length = 0;
  for (const Span& s : other.spans_) length += s.length;
  storage_.reserve(storage_.size() + length);
  spans_.reserve(spans_.size() + other.spans_.size());
  // The other list's entries may lie anywhere in its storage (after a sort, for example):
  // fetch a few ahead.
  if (other.compact_) {
    Text scratch;
    for (int32_t k = 0; k < other.Count(); ++k) Add(other.Get(k, scratch));
    return;
  }
  constexpr int32_t kAhead = 8;
  for (int32_t k = 0; k < other.Count(); ++k) {
    if (k + kAhead < other.Count()) PrefetchForRead(other.Get(k + kAhead).data());
    Add(other.Get(k));
  }
}

void StringList::Pack(const std::function<void()>& on_main_thread) {
  const std::vector<size_t> starts = CutIntoPieces(spans_.size(), PieceCut{kCopyBlock});
  const size_t pieces = starts.size() - 1;
  // Where each block's entries begin in the new storage.
  std::vector<size_t> offsets(pieces + 1, 0);
  for (size_t p = 0; p < pieces; ++p) {
    size_t length = 0;
    for (size_t k = starts[p]; k < starts[p + 1]; ++k) length += spans_[k].length;
    offsets[p + 1] = offsets[p] + length;
  }
  if (offsets[pieces] > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  // First the copy, which the hook may stop with the list untouched; then the table.
  const auto copy = [&]<class Unit>(const Unit* from, Unit* into) {
    ForEachPieceOnThread(
        static_cast<int>(pieces),
        [&](int piece, int) {
          const auto p = static_cast<size_t>(piece);
          Unit* to = into + offsets[p];
          constexpr size_t kAhead = 8;
          for (size_t k = starts[p]; k < starts[p + 1]; ++k) {
            if (k + kAhead < starts[p + 1]) PrefetchForRead(from + spans_[k + kAhead].offset);
            const Span& s = spans_[k];
            std::memcpy(to, from + s.offset, s.length * sizeof(Unit));
            to += s.length;
          }
        },
        on_main_thread);
  };
  UnitBuffer packed;
  Latin1Buffer compact_packed;
  if (compact_) {
    compact_packed.resize(offsets[pieces]);
    copy(compact_storage_.data(), compact_packed.data());
  } else {
    packed.resize(offsets[pieces]);
    copy(storage_.data(), packed.data());
  }
  ForEachPieceOnThread(static_cast<int>(pieces), [&](int piece, int) {
    const auto p = static_cast<size_t>(piece);
    auto offset = static_cast<uint32_t>(offsets[p]);
    for (size_t k = starts[p]; k < starts[p + 1]; ++k) {
      Span& s = spans_[k];
      s = s.length == 0 ? Span{0, 0} : Span{offset, s.length};
      offset += s.length;
    }
  });
  storage_.swap(packed);
  compact_storage_.swap(compact_packed);
}

void StringList::CloseGaps(const std::function<void()>& on_main_thread) {
  uint64_t end = 0;
  for (const Span& s : spans_) {
    if (s.length == 0) continue;
    if (s.offset < end) return;
    end = uint64_t{s.offset} + s.length;
  }
  // Each entry moves down or stays, and never over one not yet moved, so the list is
  // whole after every move. One thread: the moves are in order by nature.
  const auto close = [&]<class Unit>(BulkVector<Unit>& storage) {
    uint32_t to = 0;
    for (size_t k = 0; k < spans_.size(); ++k) {
      Span& s = spans_[k];
      if (s.length == 0) continue;
      if (s.offset != to) {
        std::memmove(storage.data() + to, storage.data() + s.offset, s.length * sizeof(Unit));
      }
      s.offset = to;
      to += s.length;
      if (on_main_thread && k % kCopyBlock == kCopyBlock - 1) on_main_thread();
    }
    storage.resize(to);
    ReleasePages(storage.data() + to, (storage.capacity() - to) * sizeof(Unit));
  };
  if (compact_) {
    close(compact_storage_);
  } else {
    close(storage_);
  }
}

void StringList::AddSpans(const BulkVector<Span>& spans) {
  const size_t size = StorageSize();
  for (const Span& s : spans) {
    if (s.offset > size || s.length > size - s.offset || (s.length == 0 && s.offset != 0)) {
      throw std::out_of_range("StringList::AddSpans");
    }
  }
  spans_.insert(spans_.end(), spans.begin(), spans.end());
}

void StringList::AdoptStorage(Text text) { AdoptStorage(UnitBuffer(text.begin(), text.end())); }

void StringList::AdoptStorage(UnitBuffer text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  storage_ = std::move(text);
  Latin1Buffer().swap(compact_storage_);
  compact_ = false;
  BulkVector<Span>().swap(spans_);
}

void StringList::AdoptStorage(Latin1Buffer text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  compact_storage_ = std::move(text);
  UnitBuffer().swap(storage_);
  compact_ = true;
  BulkVector<Span>().swap(spans_);
}

int32_t StringList::IndexOf(TextView text) const {
  Text scratch;
  for (int32_t k = 0; k < Count(); ++k) {
    // Only entries of the same length are compared: a deliberate rule of the lookup, so a
    // collation-equal text of another length never counts as already present.
    if (spans_[static_cast<size_t>(k)].length != text.size()) continue;
    const TextView entry = Get(k, scratch);
    if (entry.size() == text.size() && CollationCompare(entry, text) == 0) return k;
  }
  return -1;
}

namespace {

// A sort key as the quicksort compares it: the first 16 bytes packed big-endian into two
// numbers (zero padded, which sorts right because keys hold no zero byte), held as bytes so
// that the entry needs no 8-byte alignment, and a word that
// is the entry's index when the key ends there, or else, with its top bit set, the handle
// of the rest in the tail store, which keeps the index beside it. Most comparisons are
// decided by the head; most keys of word lists end within it. 20 bytes an entry: at
// millions of candidates these entries are the largest array of the sort.
struct KeyedEntry {
  uint64_t Head(int k) const {
    uint64_t h;
    std::memcpy(&h, head + 8 * k, sizeof h);
    return h;
  }
  void SetHead(int k, uint64_t h) { std::memcpy(head + 8 * k, &h, sizeof h); }

  unsigned char head[16];
  uint32_t rest;  // the index, or kHasTail and a handle of TailStore
};
static_assert(sizeof(KeyedEntry) == 20);
constexpr size_t kHeadBytes = sizeof(KeyedEntry::head);
constexpr uint32_t kHasTail = uint32_t{1} << 31;

uint64_t BigEndian64(const unsigned char* bytes) {
  uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v = (v << 8) | bytes[b];
  return v;
}

// The tails of the keys, each stored as its length, the entry's index (4 bytes each) and its
// bytes, at a multiple of 4 bytes, in chunks of 64 KiB that never move; a tail longer than
// a chunk gets one of its own size. A tail is known by a 31-bit handle: the chunk's number
// and the place in it, counted in 4 bytes. The threads that make keys each fill their own
// chunk and take a fresh one under the lock.
class TailStore {
 public:
  // What one thread fills.
  struct Filler {
    unsigned char* next = nullptr;
    uint32_t chunk = 0;
    uint32_t used = kChunkSize;  // no chunk yet
  };

  uint32_t Store(Filler& filler, const char* data, uint32_t n, uint32_t index) {
    const size_t size = (kRecordHead + size_t{n} + 3) & ~size_t{3};
    if (size > kChunkSize - filler.used) {
      if (size > kChunkSize) {
        Filler own;
        NewChunk(own, size);
        Put(own, data, n, index, size);
        return own.chunk << kPlaceBits;
      }
      NewChunk(filler, kChunkSize);
    }
    const uint32_t handle = filler.chunk << kPlaceBits | filler.used / 4;
    Put(filler, data, n, index, size);
    return handle;
  }

  // The length of the tail `handle`, its entry's index and its bytes. Only once every tail
  // is stored.
  uint32_t Length(uint32_t handle) const { return Word(handle, 0); }
  uint32_t Index(uint32_t handle) const { return Word(handle, 1); }
  const unsigned char* Bytes(uint32_t handle) const { return At(handle) + kRecordHead; }
  void Prefetch(uint32_t handle) const { PrefetchForRead(At(handle)); }

 private:
  static constexpr size_t kRecordHead = 2 * sizeof(uint32_t);
  static constexpr uint32_t kPlaceBits = 14;  // a place in 4 bytes
  static constexpr uint32_t kChunkSize = uint32_t{4} << kPlaceBits;
  // The handle has 31 bits: 2^17 chunks, 8 GiB of tails.
  static constexpr size_t kMaxChunks = size_t{1} << (31 - kPlaceBits);

  void NewChunk(Filler& filler, size_t size) {
    auto chunk = std::make_unique_for_overwrite<unsigned char[]>(size);
    std::lock_guard guard(mutex_);
    if (chunks_.size() >= kMaxChunks) throw std::bad_alloc();
    filler.chunk = static_cast<uint32_t>(chunks_.size());
    filler.next = chunk.get();
    filler.used = 0;
    chunks_.push_back(std::move(chunk));
  }

  static void Put(Filler& filler, const char* data, uint32_t n, uint32_t index, size_t size) {
    std::memcpy(filler.next, &n, sizeof n);
    std::memcpy(filler.next + sizeof n, &index, sizeof index);
    std::memcpy(filler.next + kRecordHead, data, n);
    filler.next += size;
    filler.used += static_cast<uint32_t>(size);
  }

  const unsigned char* At(uint32_t handle) const {
    return chunks_[handle >> kPlaceBits].get() + size_t{4} * (handle & ((1u << kPlaceBits) - 1));
  }
  uint32_t Word(uint32_t handle, int k) const {
    uint32_t w;
    std::memcpy(&w, At(handle) + sizeof w * static_cast<size_t>(k), sizeof w);
    return w;
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
};

// The rest of two keys whose heads are equal and go on; rare, so kept out of the loops.
[[gnu::noinline]] int CompareTails(uint32_t a_handle, uint32_t b_handle, const TailStore& tails) {
  const uint32_t a_length = tails.Length(a_handle);
  const uint32_t b_length = tails.Length(b_handle);
  const int r =
      std::memcmp(tails.Bytes(a_handle), tails.Bytes(b_handle), std::min(a_length, b_length));
  if (r != 0) return r < 0 ? -1 : 1;
  if (a_length == b_length) return 0;
  return a_length < b_length ? -1 : 1;
}

inline int CompareKeys(const KeyedEntry& a, const KeyedEntry& b, const TailStore& tails) {
  const uint64_t a0 = a.Head(0);
  const uint64_t b0 = b.Head(0);
  if (a0 != b0) return a0 < b0 ? -1 : 1;
  const uint64_t a1 = a.Head(1);
  const uint64_t b1 = b.Head(1);
  if (a1 != b1) return a1 < b1 ? -1 : 1;
  const bool a_tail = (a.rest & kHasTail) != 0;
  const bool b_tail = (b.rest & kHasTail) != 0;
  // A key without a tail is the shorter one.
  if (!a_tail || !b_tail) return a_tail == b_tail ? 0 : (a_tail ? 1 : -1);
  return CompareTails(a.rest & ~kHasTail, b.rest & ~kHasTail, tails);
}

// The index of the entry whose key `e` is.
uint32_t EntryIndex(const KeyedEntry& e, const TailStore& tails) {
  return (e.rest & kHasTail) != 0 ? tails.Index(e.rest & ~kHasTail) : e.rest;
}
void PrefetchEntryIndex(const KeyedEntry& e, const TailStore& tails) {
  if ((e.rest & kHasTail) != 0) tails.Prefetch(e.rest & ~kHasTail);
}

// The table in under half its memory, for the time the sort's entries are alive: the spans
// in groups of 16, each group with the offset its spans are counted from, and each span as
// its place after that offset (16 bits) and its length (8 bits). A span that needs more,
// or that lies before the group's offset, is kept whole beside them; a list's lines and the
// candidates taken from them lie in order, 16 of them within a few hundred units. An empty
// span is {0, 0}.
class PackedSpans {
 public:
  using Span = StringList::Span;

  PackedSpans(const BulkVector<Span>& spans, const std::function<void()>& on_main_thread)
      : count_(spans.size()),
        bases_((spans.size() + kGroup - 1) / kGroup),
        bytes_(kBytes * spans.size()) {
    RunPiecewise(
        bases_.size(), PieceCut{kGroupsPerPiece},
        [&](const Piece& piece) {
          std::vector<std::pair<uint32_t, Span>> whole;
          for (size_t g = piece.begin; g < piece.end; ++g) {
            const size_t first = g * kGroup;
            const size_t last = std::min(first + kGroup, count_);
            uint32_t base = 0;
            for (size_t k = first; k < last; ++k) {
              if (spans[k].length != 0) {
                base = spans[k].offset;
                break;
              }
            }
            bases_[g] = base;
            for (size_t k = first; k < last; ++k) {
              const Span s = spans[k];
              uint32_t place = 0;
              uint32_t length = 0;
              if (s.length != 0) {
                // A span before the base wraps around to a place far beyond 16 bits.
                if (s.offset - base <= UINT16_MAX && s.length < kWhole) {
                  place = s.offset - base;
                  length = s.length;
                } else {
                  length = kWhole;
                  whole.emplace_back(static_cast<uint32_t>(k), s);
                }
              }
              uint8_t* at = &bytes_[kBytes * k];
              at[0] = static_cast<uint8_t>(place);
              at[1] = static_cast<uint8_t>(place >> 8);
              at[2] = static_cast<uint8_t>(length);
            }
          }
          return whole;
        },
        [this](const Piece&, std::vector<std::pair<uint32_t, Span>>&& whole) {
          whole_.insert(whole_.end(), whole.begin(), whole.end());
        },
        on_main_thread);
  }

  Span Get(size_t index) const {
    const uint8_t* at = &bytes_[kBytes * index];
    const uint32_t length = at[2];
    if (length == 0) return Span{0, 0};
    if (length == kWhole) {
      return std::lower_bound(
                 whole_.begin(), whole_.end(), static_cast<uint32_t>(index),
                 [](const std::pair<uint32_t, Span>& w, uint32_t i) { return w.first < i; })
          ->second;
    }
    return Span{bases_[index / kGroup] + (at[0] | uint32_t{at[1]} << 8), length};
  }

  void Prefetch(size_t index) const {
    PrefetchForRead(&bytes_[kBytes * index]);
    PrefetchForRead(&bases_[index / kGroup]);
  }

  // The table as it was.
  void UnpackInto(BulkVector<Span>& spans) const {
    spans.resize(count_);
    RunPiecewise(
        count_, PieceCut{kGroup * kGroupsPerPiece},
        [&](const Piece& piece) {
          for (size_t k = piece.begin; k < piece.end; ++k) spans[k] = Get(k);
        },
        [](const Piece&) {});
  }

 private:
  static constexpr size_t kGroup = 16;
  static constexpr size_t kGroupsPerPiece = size_t{1} << 12;
  static constexpr size_t kBytes = 3;  // place (2) and length (1) of each span
  static constexpr uint32_t kWhole = 255;

  size_t count_;
  BulkVector<uint32_t> bases_;
  BulkVector<uint8_t> bytes_;
  std::vector<std::pair<uint32_t, Span>> whole_;  // by index
};

}  // namespace

void StringList::Sort(const std::function<void()>& on_main_thread) {
  const int32_t count = Count();
  if (count < 2) return;
  const auto n = static_cast<size_t>(count);
  // Sort keys are computed once; their byte order is the collation order, so the swaps
  // are exactly those that comparing the texts themselves would make. The threads take
  // blocks of entries in turn; each thread that takes one makes its own key maker (a
  // collator of its own), so a short list costs no further collator.
  //
  // The entries live in an array of spans: when the sort is done, each entry leaves its
  // span at the front of that array, which then becomes the table, so the sorted order
  // never needs an array of its own beside the entries.
  static_assert(sizeof(KeyedEntry) >= sizeof(Span));
  static_assert(alignof(KeyedEntry) <= alignof(Span));
  BulkVector<Span> block((n * sizeof(KeyedEntry) + sizeof(Span) - 1) / sizeof(Span));
  std::uninitialized_default_construct_n(reinterpret_cast<KeyedEntry*>(block.data()), n);
  KeyedEntry* const keyed = std::launder(reinterpret_cast<KeyedEntry*>(block.data()));
  // The table waits in its packed form until the entries have left the order; what the
  // hook raises meanwhile unpacks it again, so the list stays as it was. Its pages go back
  // to the system at once: a freed block is kept for the next array, and would stay in
  // memory beside the entries until then.
  const PackedSpans packed(spans_, on_main_thread);
  ReleasePages(spans_.data(), spans_.capacity() * sizeof(Span));
  BulkVector<Span>().swap(spans_);
  std::optional<TailStore> tails(std::in_place);
  // A cache line each: the key and the filler are written for every entry, and threads
  // that shared a line would wait for each other's writes.
  struct alignas(64) KeyWork {
    std::unique_ptr<SortKeyMaker> maker;
    TailStore::Filler filler;
    std::string key;
    Text scratch;  // the entry of a compact list, widened
  };
  try {
    std::vector<KeyWork> work(static_cast<size_t>(ThreadCount()));
    constexpr size_t kKeyBlock = 4096;
    RunPiecewise(
        n, PieceCut{kKeyBlock},
        [&](const Piece& piece) {
          KeyWork& mine = work[static_cast<size_t>(piece.thread)];
          if (!mine.maker) mine.maker = std::make_unique<SortKeyMaker>();
          std::string& key = mine.key;
          for (size_t k = piece.begin; k < piece.end; ++k) {
            key.clear();
            mine.maker->Append(EntryAt(packed.Get(k), mine.scratch), key);
            KeyedEntry& e = keyed[k];
            const size_t head_length = std::min(key.size(), kHeadBytes);
            unsigned char head[kHeadBytes] = {};
            std::memcpy(head, key.data(), head_length);
            e.SetHead(0, BigEndian64(head));
            e.SetHead(1, BigEndian64(head + 8));
            if (key.size() - head_length > std::numeric_limits<uint32_t>::max() - 16) {
              throw std::bad_alloc();
            }
            const auto tail_length = static_cast<uint32_t>(key.size() - head_length);
            e.rest = tail_length > 0
                         ? kHasTail | tails->Store(mine.filler, key.data() + kHeadBytes,
                                                   tail_length, static_cast<uint32_t>(k))
                         : static_cast<uint32_t>(k);
          }
        },
        [](const Piece&) {}, on_main_thread);
    work.clear();
    // The quicksort's threads each take ranges of this many entries at least.
    constexpr int32_t kSortEntriesPerThread = int32_t{1} << 14;
    const int sort_threads = std::clamp(count / kSortEntriesPerThread, 1, ThreadCount());
    const TailStore& tail_store = *tails;
    auto compare = [&tail_store](const KeyedEntry& a, const KeyedEntry& b) {
      return CompareKeys(a, b, tail_store);
    };
    ParallelQuickSortArray(keyed, count, compare, sort_threads, on_main_thread);
    if (on_main_thread) on_main_thread();
    // Each entry takes its span in place of its head (the threads read the packed table
    // in any order).
    RunPiecewise(
        n, PieceCut{kCopyBlock},
        [&](const Piece& piece) {
          // The tails, then the packed spans of the entries a little ahead are fetched
          // early: the reads go all over memory.
          constexpr size_t kAhead = 16;
          for (size_t k = piece.begin; k < piece.end; ++k) {
            if (k + 2 * kAhead < piece.end) PrefetchEntryIndex(keyed[k + 2 * kAhead], tail_store);
            if (k + kAhead < piece.end) packed.Prefetch(EntryIndex(keyed[k + kAhead], tail_store));
            const Span span = packed.Get(EntryIndex(keyed[k], tail_store));
            std::memcpy(keyed[k].head, &span, sizeof span);
          }
        },
        [](const Piece&) {}, on_main_thread);
    tails.reset();
  } catch (...) {
    packed.UnpackInto(spans_);
    throw;
  }
  // From here on the entries become the table: no hook, which might stop it half done.
  // First each piece moves its spans to the front of its own entries, then the pieces'
  // spans are moved down in order: no span is written over one still to be read.
  char* const bytes = reinterpret_cast<char*>(block.data());
  const std::vector<size_t> starts = CutIntoPieces(n, PieceCut{kCopyBlock});
  ForEachPiece(static_cast<int>(starts.size() - 1), [&](int p) {
    const size_t first = starts[static_cast<size_t>(p)];
    for (size_t k = first; k < starts[static_cast<size_t>(p) + 1]; ++k) {
      std::memmove(bytes + sizeof(KeyedEntry) * first + sizeof(Span) * (k - first),
                   &keyed[k].head[0], sizeof(Span));
    }
  });
  for (size_t p = 0; p + 1 < starts.size(); ++p) {
    std::memmove(bytes + sizeof(Span) * starts[p], bytes + sizeof(KeyedEntry) * starts[p],
                 sizeof(Span) * (starts[p + 1] - starts[p]));
  }
  block.resize(n);
  // The rest of the entries' memory is of no use to the table.
  ReleasePages(block.data() + n, (block.capacity() - n) * sizeof(Span));
  spans_.swap(block);
}

}  // namespace rtl
