// A vector for large arrays of plain values that are written whole before they are read:
// growing it leaves the new elements uninitialised instead of zeroing them first, so
// that the memory is first touched by the threads that fill it, not by one of them.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace rtl {

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  static_assert(std::is_trivially_default_constructible_v<T>);
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  // Value-less construction default-initialises: for plain values, nothing is written.
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using BulkVector = std::vector<T, DefaultInitAllocator<T>>;

// Code units of a large text, as a list keeps them.
using UnitBuffer = BulkVector<char16_t>;
// One byte per character, for texts below U+0100 (see Latin1View).
using Latin1Buffer = BulkVector<char8_t>;

}  // namespace rtl
