// An ordered list of texts with a remembered text encoding.
#pragma once

#include <cstdint>
#include <vector>

#include "rtl/codepage.h"
#include "rtl/text.h"

namespace rtl {

class StringList {
 public:
  void Add(Text text) { items_.push_back(std::move(text)); }
  // Index must lie in 0..Count()-1.
  const Text& Get(int32_t index) const { return items_[static_cast<size_t>(index)]; }
  void Put(int32_t index, Text text) { items_[static_cast<size_t>(index)] = std::move(text); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Removes the entries; the remembered encoding stays.
  void Clear() { items_.clear(); }
  void AppendAll(const StringList& other);
  void Reserve(size_t count) { items_.reserve(count); }

  // First index whose entry has exactly the length of `text` and compares equal to it by
  // the collation comparison, or -1. Entries of another length are never compared.
  int32_t IndexOf(TextView text) const;

  // Orders the entries by the collation comparison with the list's quicksort (not stable).
  void Sort();

  TextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TextEncoding encoding) { encoding_ = encoding; }

 private:
  std::vector<Text> items_;
  TextEncoding encoding_ = TextEncoding::None;
};

}  // namespace rtl
