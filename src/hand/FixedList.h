#pragma once
// A list of at most N values stored in place, so that filling it allocates
// nothing. Pushing past N is a programming error.
#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>

namespace balvek::hand {

template <class T, std::size_t N>
class FixedList {
 public:
  FixedList() = default;
  FixedList(std::initializer_list<T> values) {
    for (const T& v : values) push_back(v);
  }
  void push_back(const T& value) {
    assert(size_ < N);
    values_[size_++] = value;
  }
  void pop_back() { --size_; }
  void clear() { size_ = 0; }
  bool full() const { return size_ == N; }
  std::size_t size() const { return size_; }
  static constexpr std::size_t capacity() { return N; }
  bool empty() const { return size_ == 0; }
  T* begin() { return values_.data(); }
  T* end() { return values_.data() + size_; }
  const T* begin() const { return values_.data(); }
  const T* end() const { return values_.data() + size_; }
  T& operator[](std::size_t i) { return values_[i]; }
  const T& operator[](std::size_t i) const { return values_[i]; }
  T& back() { return values_[size_ - 1]; }

 private:
  std::array<T, N> values_{};
  std::size_t size_ = 0;
};

}  // namespace balvek::hand
