// An ordered list of texts with a remembered text encoding.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/memory/bulk_vector.h"
#include "rtl/text/codepage.h"
#include "rtl/text/text.h"

namespace rtl {

// The entries are parts of one character storage that only ever grows, so a list of
// millions of short texts costs no allocation per entry. A text given to Add or Put that
// lies inside this list's storage (a part of one of its entries) is referred to, not copied.
class StringList {
 public:
  // Adding a text to a compact list widens it first (see IsCompact).
  void Add(TextView text) { spans_.push_back(Place(text)); }
  // Index must lie in 0..Count()-1, and the list must not be compact. The view stays valid
  // until the list is cleared or a text from outside its storage is added or put; putting
  // the empty text keeps it valid.
  TextView Get(int32_t index) const {
    const Span& s = spans_[static_cast<size_t>(index)];
    return TextView(storage_.data() + s.offset, s.length);
  }
  // The entry of any list: a view of the storage, or of `scratch` into which the entry of
  // a compact list is widened (valid until `scratch` changes).
  TextView Get(int32_t index, Text& scratch) const {
    return EntryAt(spans_[static_cast<size_t>(index)], scratch);
  }
  // Putting a part of the storage changes that entry alone, so threads may put such parts
  // to different entries at once.
  void Put(int32_t index, TextView text) { spans_[static_cast<size_t>(index)] = Place(text); }

  // A compact list holds its storage one byte per character (Latin1View): a loaded list
  // whose characters all lie below U+0100 is kept so, in half the memory of UTF-16, until
  // a text from outside its storage is added. Its entries are read with GetCompact or
  // Get(index, scratch); Sort, Pack, IndexOf and AppendAll take either kind.
  bool IsCompact() const { return compact_; }
  Latin1View GetCompact(int32_t index) const {
    const Span& s = spans_[static_cast<size_t>(index)];
    return Latin1View(compact_storage_.data() + s.offset, s.length);
  }
  // `part` must lie inside the compact storage (a part of one of its entries).
  void Put(int32_t index, Latin1View part) {
    spans_[static_cast<size_t>(index)] =
        part.empty() ? Span{0, 0}
                     : Span{static_cast<uint32_t>(part.data() - compact_storage_.data()),
                            static_cast<uint32_t>(part.size())};
  }
  // The `count` entries from `from` on become the entries from `to` on (to <= from).
  void MoveEntries(int32_t from, int32_t to, int32_t count) {
    std::copy(spans_.begin() + from, spans_.begin() + from + count, spans_.begin() + to);
  }
  // Turns a compact list into one of UTF-16 storage with the same entries.
  void Widen();
  int32_t Count() const { return static_cast<int32_t>(spans_.size()); }
  // Removes the entries and their storage; the remembered encoding stays.
  void Clear();
  // Appends copies of the entries of `other` (or of its own entries again).
  void AppendAll(const StringList& other);
  // Lays the entries out one after the other in their order in a storage of their own
  // (compact when the list is) and frees the old one: later passes over the list then read memory
  // in order. The copy is made in blocks on the threads, `on_main_thread` called between the
  // calling thread's blocks as for Sort; what it raises leaves the list as it was. Nothing beside
  // the new storage is taken: the table is rewritten in place.
  void Pack(const std::function<void()>& on_main_thread = nullptr);
  // Where the entries lie in the storage in their order and apart (as the words taken from
  // a list's lines do), moves them to its front one after the other and gives the unused
  // end of the storage back to the system; otherwise changes nothing. `on_main_thread` is
  // called between blocks of the moves; what it raises ends them and passes through, the
  // entries unchanged (those moved and those not yet moved alike).
  void CloseGaps(const std::function<void()>& on_main_thread = nullptr);
  void Reserve(size_t count) { spans_.reserve(count); }
  // Keeps the first `count` entries (0 <= count <= Count()).
  void Truncate(int32_t count) { spans_.resize(static_cast<size_t>(count)); }

  // A part of the storage: Get gives storage[offset, offset + length).
  struct Span {
    uint32_t offset;
    uint32_t length;
  };
  // Appends the entries `spans`, parts of this list's storage, as adding those parts
  // would: an empty part is {0, 0}. Raises std::out_of_range for a part outside it.
  void AddSpans(const BulkVector<Span>& spans);

  // Removes the entries and takes `text` as the storage, so that adding parts of it (see
  // Storage) copies nothing. The remembered encoding stays.
  void AdoptStorage(Text text);
  void AdoptStorage(UnitBuffer text);
  // The same for a compact list: the list becomes compact.
  void AdoptStorage(Latin1Buffer text);
  // The storage of a list that is not compact, or of one that is.
  TextView Storage() const { return TextView(storage_.data(), storage_.size()); }
  Latin1View CompactStorage() const {
    return Latin1View(compact_storage_.data(), compact_storage_.size());
  }

  // First index whose entry has exactly the length of `text` and compares equal to it by
  // the collation comparison, or -1. Entries of another length are never compared.
  int32_t IndexOf(TextView text) const;

  // Orders the entries by the collation comparison with the list's quicksort (not stable),
  // on ThreadCount() threads; the order is the same on any number. `on_main_thread`, when
  // given, is called on the calling thread only, every so many steps of the work (a few
  // hundredths of a second apart at most), so that it can show that the sort runs. What it
  // raises stops the sort: every thread ends at its next step, the list stays as it was and
  // the exception passes through.
  void Sort(const std::function<void()>& on_main_thread = nullptr);

  TextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

 private:
  // Entries per block of the work that the threads share.
  static constexpr size_t kCopyBlock = size_t{1} << 16;
  // The span of `text` in the storage, appending it there unless it already lies inside.
  // Raises std::bad_alloc when the storage would pass 2^32 code units.
  Span Place(TextView text);

  // The part `s` of the storage, widened into `scratch` when the list is compact.
  TextView EntryAt(const Span& s, Text& scratch) const {
    if (!compact_) return TextView(storage_.data() + s.offset, s.length);
    const Latin1View entry(compact_storage_.data() + s.offset, s.length);
    // Copied unit by unit: assigning a range of another character type would build a
    // temporary text first.
    scratch.resize(entry.size());
    std::copy(entry.begin(), entry.end(), scratch.begin());
    return scratch;
  }
  // The size of the storage in use, in characters.
  size_t StorageSize() const { return compact_ ? compact_storage_.size() : storage_.size(); }

  UnitBuffer storage_;
  Latin1Buffer compact_storage_;  // instead of storage_ while compact_
  bool compact_ = false;
  BulkVector<Span> spans_;
  TextEncoding encoding_ = TextEncoding::None;
};

}  // namespace rtl
