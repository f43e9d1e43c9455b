#include "rtl/text/string_list.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "rtl/text/collation.h"
#include "rtl/threads/quick_sort.h"
#include "rtl/threads/threads.h"

namespace rtl {

StringList::Span StringList::Place(TextView text) {
  if (text.empty()) return Span{0, 0};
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
  BulkVector<Span>().swap(spans_);
}

void StringList::AppendAll(const StringList& other, const std::function<void()>& on_main_thread) {
  if (&other == this) {
    const size_t count = spans_.size();
    spans_.reserve(2 * count);
    for (size_t k = 0; k < count; ++k) spans_.push_back(spans_[k]);
    return;
  }
  size_t length = 0;
  for (const Span& s : other.spans_) length += s.length;
  if (spans_.empty() && storage_.empty()) {
    CopyAllFrom(other, length, on_main_thread);
    return;
  }
  storage_.reserve(storage_.size() + length);
  spans_.reserve(spans_.size() + other.spans_.size());
  // The other list's entries may lie anywhere in its storage (after a sort, for example):
  // fetch a few ahead.
  constexpr int32_t kAhead = 8;
  for (int32_t k = 0; k < other.Count(); ++k) {
    if (k + kAhead < other.Count()) PrefetchForRead(other.Get(k + kAhead).data());
    Add(other.Get(k));
  }
}

void StringList::CopyAllFrom(const StringList& other, size_t length,
                             const std::function<void()>& on_main_thread) {
  // The same layout as adding the entries one by one: each after the one before, the
  // empty ones at {0, 0}. The threads copy blocks of entries into their places.
  if (length > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  BulkVector<Span> spans(other.spans_.size());
  uint32_t offset = 0;
  for (size_t k = 0; k < spans.size(); ++k) {
    const uint32_t n = other.spans_[k].length;
    spans[k] = n == 0 ? Span{0, 0} : Span{offset, n};
    offset += n;
  }
  storage_.resize(length);
  RunPiecewise(
      spans.size(), PieceCut{kCopyBlock},
      [&](const Piece& piece) {
        constexpr size_t kAhead = 8;
        for (size_t k = piece.begin; k < piece.end; ++k) {
          if (k + kAhead < piece.end) {
            PrefetchForRead(other.Get(static_cast<int32_t>(k + kAhead)).data());
          }
          const Span& s = spans[k];
          if (s.length > 0) {
            std::memcpy(storage_.data() + s.offset, other.Get(static_cast<int32_t>(k)).data(),
                        s.length * sizeof(char16_t));
          }
        }
      },
      [](const Piece&) {}, on_main_thread);
  spans_.swap(spans);
}

void StringList::AddSpans(const BulkVector<Span>& spans) {
  for (const Span& s : spans) {
    if (s.offset > storage_.size() || s.length > storage_.size() - s.offset ||
        (s.length == 0 && s.offset != 0)) {
      throw std::out_of_range("StringList::AddSpans");
    }
  }
  spans_.insert(spans_.end(), spans.begin(), spans.end());
}

void StringList::AdoptStorage(Text text) { AdoptStorage(UnitBuffer(text.begin(), text.end())); }

void StringList::AdoptStorage(UnitBuffer text) {
  if (text.size() > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  storage_ = std::move(text);
  BulkVector<Span>().swap(spans_);
}

int32_t StringList::IndexOf(TextView text) const {
  for (int32_t k = 0; k < Count(); ++k) {
    // Only entries of the same length are compared: a deliberate rule of the lookup, so a
    // collation-equal text of another length never counts as already present.
    const TextView entry = Get(k);
    if (entry.size() == text.size() && CollationCompare(entry, text) == 0) return k;
  }
  return -1;
}

namespace {

// A sort key as the quicksort compares it: the first 16 bytes packed big-endian into two
// numbers (zero padded, which sorts right because keys hold no zero byte), and the rest
// elsewhere. Most comparisons are then decided without touching the rest.
struct KeyedEntry {
  uint64_t head[2];
  const unsigned char* tail;
  uint32_t tail_length;
  uint32_t index;
};
constexpr size_t kHeadBytes = sizeof(KeyedEntry::head);

uint64_t BigEndian64(const unsigned char* bytes) {
  uint64_t v = 0;
  for (int b = 0; b < 8; ++b) v = (v << 8) | bytes[b];
  return v;
}

int CompareKeys(const KeyedEntry& a, const KeyedEntry& b) {
  if (a.head[0] != b.head[0]) return a.head[0] < b.head[0] ? -1 : 1;
  if (a.head[1] != b.head[1]) return a.head[1] < b.head[1] ? -1 : 1;
  const uint32_t n = std::min(a.tail_length, b.tail_length);
  if (n > 0) {
    const int r = std::memcmp(a.tail, b.tail, n);
    if (r != 0) return r < 0 ? -1 : 1;
  }
  if (a.tail_length == b.tail_length) return 0;
  return a.tail_length < b.tail_length ? -1 : 1;
}

// Keeps the tails of the keys in large blocks that never move.
class TailStore {
 public:
  const unsigned char* Store(const char* data, size_t n) {
    if (n > room_) {
      const size_t size = std::max(kBlockSize, n);
      blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
      next_ = blocks_.back().get();
      room_ = size;
    }
    std::memcpy(next_, data, n);
    const unsigned char* at = next_;
    next_ += n;
    room_ -= n;
    return at;
  }

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
  unsigned char* next_ = nullptr;
  size_t room_ = 0;
};

}  // namespace

void StringList::Sort(const std::function<void()>& on_main_thread) {
  const int32_t count = Count();
  if (count < 2) return;
  // Sort keys are computed once; their byte order is the collation order, so the swaps
  // are exactly those that comparing the texts themselves would make. The threads take
  // blocks of entries in turn; each thread that takes one makes its own key maker (a
  // collator of its own) and tail store, so a short list costs no further collator.
  const auto keyed = std::make_unique_for_overwrite<KeyedEntry[]>(static_cast<size_t>(count));
  // A cache line each: the key and the store are written for every entry, and threads
  // that shared a line would wait for each other's writes.
  struct alignas(64) KeyWork {
    std::unique_ptr<SortKeyMaker> maker;
    TailStore store;
    std::string key;
  };
  std::vector<KeyWork> work(static_cast<size_t>(ThreadCount()));
  constexpr size_t kKeyBlock = 4096;
  RunPiecewise(
      static_cast<size_t>(count), PieceCut{kKeyBlock},
      [&](const Piece& piece) {
        KeyWork& mine = work[static_cast<size_t>(piece.thread)];
        if (!mine.maker) mine.maker = std::make_unique<SortKeyMaker>();
        std::string& key = mine.key;
        for (size_t k = piece.begin; k < piece.end; ++k) {
          key.clear();
          mine.maker->Append(Get(static_cast<int32_t>(k)), key);
          KeyedEntry& e = keyed[k];
          const size_t head_length = std::min(key.size(), kHeadBytes);
          unsigned char head[kHeadBytes] = {};
          std::memcpy(head, key.data(), head_length);
          e.head[0] = BigEndian64(head);
          e.head[1] = BigEndian64(head + 8);
          e.tail_length = static_cast<uint32_t>(key.size() - head_length);
          e.tail = e.tail_length > 0 ? mine.store.Store(key.data() + kHeadBytes, e.tail_length)
                                     : nullptr;
          e.index = static_cast<uint32_t>(k);
        }
      },
      [](const Piece&) {}, on_main_thread);
  // The quicksort's threads each take ranges of this many entries at least.
  constexpr int32_t kSortEntriesPerThread = int32_t{1} << 14;
  const int sort_threads = std::clamp(count / kSortEntriesPerThread, 1, ThreadCount());
  auto compare = [](const KeyedEntry& a, const KeyedEntry& b) { return CompareKeys(a, b); };
  ParallelQuickSortArray(keyed.get(), count, compare, sort_threads, on_main_thread);
  if (on_main_thread) on_main_thread();
  BulkVector<Span> sorted(spans_.size());
  RunPiecewise(
      static_cast<size_t>(count), PieceCut{kCopyBlock},
      [&](const Piece& piece) {
        for (size_t k = piece.begin; k < piece.end; ++k) sorted[k] = spans_[keyed[k].index];
      },
      [](const Piece&) {});
  spans_.swap(sorted);
}

}  // namespace rtl
