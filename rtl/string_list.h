// An ordered list of texts with a remembered text encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rtl/codepage.h"
#include "rtl/text.h"

namespace rtl {

// The entries are parts of one character storage that only ever grows, so a list of
// millions of short texts costs no allocation per entry. A text given to Add or Put that
// lies inside this list's storage (a part of one of its entries) is referred to, not copied.
class StringList {
 public:
  void Add(TextView text) { spans_.push_back(Place(text)); }
  // Index must lie in 0..Count()-1. The view stays valid until the list is cleared or a
  // text from outside its storage is added or put; putting the empty text keeps it valid.
  TextView Get(int32_t index) const {
    const Span& s = spans_[static_cast<size_t>(index)];
    return TextView(storage_.data() + s.offset, s.length);
  }
  void Put(int32_t index, TextView text) { spans_[static_cast<size_t>(index)] = Place(text); }
  int32_t Count() const { return static_cast<int32_t>(spans_.size()); }
  // Removes the entries and their storage; the remembered encoding stays.
  void Clear();
  void AppendAll(const StringList& other);
  void Reserve(size_t count) { spans_.reserve(count); }
  // Keeps the first `count` entries (0 <= count <= Count()).
  void Truncate(int32_t count) { spans_.resize(static_cast<size_t>(count)); }

  // Removes the entries and takes `text` as the storage, so that adding parts of it (see
  // Storage) copies nothing. The remembered encoding stays.
  void AdoptStorage(Text text);
  TextView Storage() const { return storage_; }

  // First index whose entry has exactly the length of `text` and compares equal to it by
  // the collation comparison, or -1. Entries of another length are never compared.
  int32_t IndexOf(TextView text) const;

  // Orders the entries by the collation comparison with the list's quicksort (not stable).
  // `now_and_then`, when given, is called every few thousand steps of the sort (from this
  // thread), so that the caller can show that it works.
  void Sort(const std::function<void()>& now_and_then = {});

  TextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

 private:
  struct Span {
    uint32_t offset;
    uint32_t length;
  };
  // The span of `text` in the storage, appending it there unless it already lies inside.
  // Raises std::bad_alloc when the storage would pass 2^32 code units.
  Span Place(TextView text);

  Text storage_;
  std::vector<Span> spans_;
  TextEncoding encoding_ = TextEncoding::None;
};

}  // namespace rtl
