// Arrays with explicit bounds per dimension and checked element access.
//
// Products are indexed 0..K and techniques 1..T in the optimiser, table rows
// and columns from 1 in the reader, so every array carries its own low and
// high bound.  An array whose high bound is its low bound minus one is empty.
//
// Single-element access (operator[] and operator()) is checked against the
// bounds; a failed check throws rangecheckerror naming the array and the
// index.  Sweeps over a whole array use data()/size(), or an unchecked view
// that takes the array's own indices, and are not checked element by
// element.
//
// Every constructor asks checkallocation() first, so an array too large for
// this machine throws notenoughmemory before anything is allocated.
#ifndef OSTREL_COMMON_CHECKEDARRAY_H_
#define OSTREL_COMMON_CHECKEDARRAY_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/advisehugepages.h"
#include "common/memorylimit.h"

namespace ostrel {

// Thrown when an index lies outside its array's bounds.  what() is the whole
// line the program prints: it begins with "range check error".
class rangecheckerror : public std::runtime_error {
 public:
  explicit rangecheckerror(const std::string& detail);
};

// Throws rangecheckerror for `index` outside lo..hi of the array `name`
// (dimension `dim` counted from 1, 0 for a one-dimensional array).
[[noreturn]] void throwrangeerror(const char* name, int dim, int64_t index,
                                  int64_t lo, int64_t hi);

// Number of elements of a dimension lo..hi; throws rangecheckerror when
// hi < lo - 1 (an ill-formed array).
int64_t extent(const char* name, int64_t lo, int64_t hi);

// Unchecked access to a one-dimensional array, or to one row of the last
// dimension of a larger one, by the array's own indices: view[i] is the
// element that the array's checked access would give for i.  The low bound
// Lo is part of the type, so that an index costs no more than a pointer's;
// taking the view checks it once.  For the inner loops of sweeps whose
// indices are proven in range outside the loop.
// REQUIRES: every index lies within the bounds of what the view was taken of.
template <typename T, int64_t Lo>
class uncheckedview {
 public:
  explicit uncheckedview(T* data) : data_(data) {}
  T& operator[](int64_t i) const { return data_[i - Lo]; }
  // A view that may write is also one that only reads.
  operator uncheckedview<const T, Lo>() const
    requires(!std::is_const_v<T>)
  {
    return uncheckedview<const T, Lo>(data_);
  }

 private:
  T* data_;
};

// Throws rangecheckerror for a view taken with the low bound `expected` of
// an array whose low bound is `lo`.
[[noreturn]] void throwviewbounderror(const char* name, int64_t lo, int64_t expected);
inline void checkviewbound(const char* name, int64_t lo, int64_t expected) {
  if (lo != expected) throwviewbounderror(name, lo, expected);
}

template <typename T>
class array1 {
 public:
  array1() = default;
  // REQUIRES: hi >= lo - 1.  Elements are value-initialised (0 for numbers).
  array1(const char* name, int64_t lo, int64_t hi)
      : name_(name), lo_(lo), hi_(hi) {
    int64_t n = extent(name, lo, hi);
    checkallocation(name, n, sizeof(T));
    data_.resize(static_cast<size_t>(n));
    fill(T{});
  }

  T& operator[](int64_t i) { return data_[offset(i)]; }
  const T& operator[](int64_t i) const { return data_[offset(i)]; }

  int64_t lo() const { return lo_; }
  int64_t hi() const { return hi_; }
  int64_t size() const { return hi_ - lo_ + 1; }
  bool empty() const { return hi_ < lo_; }
  const char* name() const { return name_; }

  // Whole-array access: element lo() is data()[0].
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  // The whole array as an unchecked view; Lo must be lo().
  template <int64_t Lo>
  uncheckedview<T, Lo> unchecked() {
    checkviewbound(name_, lo_, Lo);
    return uncheckedview<T, Lo>(data_.data());
  }
  template <int64_t Lo>
  uncheckedview<const T, Lo> unchecked() const {
    checkviewbound(name_, lo_, Lo);
    return uncheckedview<const T, Lo>(data_.data());
  }

 private:
  size_t offset(int64_t i) const {
    if (i < lo_ || i > hi_) throwrangeerror(name_, 0, i, lo_, hi_);
    return static_cast<size_t>(i - lo_);
  }

  const char* name_ = "array";
  int64_t lo_ = 1;
  int64_t hi_ = 0;
  std::vector<T, hugepageallocator<T>> data_;
};

template <typename T>
class array2 {
 public:
  array2() = default;
  // REQUIRES: hi1 >= lo1 - 1 and hi2 >= lo2 - 1.
  array2(const char* name, int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2)
      : name_(name), lo1_(lo1), hi1_(hi1), lo2_(lo2), hi2_(hi2) {
    int64_t n1 = extent(name, lo1, hi1);
    n2_ = extent(name, lo2, hi2);
    checkallocation(name, n1, n2_, sizeof(T));
    data_.resize(static_cast<size_t>(n1 * n2_));
    fill(T{});
  }

  T& operator()(int64_t i, int64_t j) { return data_[offset(i, j)]; }
  const T& operator()(int64_t i, int64_t j) const { return data_[offset(i, j)]; }

  int64_t lo1() const { return lo1_; }
  int64_t hi1() const { return hi1_; }
  int64_t lo2() const { return lo2_; }
  int64_t hi2() const { return hi2_; }
  const char* name() const { return name_; }

  // Whole-array access, row-major: element (lo1, lo2) is data()[0] and a
  // row of the first index is hi2 - lo2 + 1 elements long.
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  size_t elementcount() const { return data_.size(); }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }

 private:
  size_t offset(int64_t i, int64_t j) const {
    if (i < lo1_ || i > hi1_) throwrangeerror(name_, 1, i, lo1_, hi1_);
    if (j < lo2_ || j > hi2_) throwrangeerror(name_, 2, j, lo2_, hi2_);
    return static_cast<size_t>((i - lo1_) * n2_ + (j - lo2_));
  }

  const char* name_ = "array";
  int64_t lo1_ = 1, hi1_ = 0, lo2_ = 1, hi2_ = 0, n2_ = 0;
  std::vector<T, hugepageallocator<T>> data_;
};

template <typename T>
class array3 {
 public:
  array3() = default;
  // REQUIRES: each hi >= its lo - 1.
  array3(const char* name, int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2,
         int64_t lo3, int64_t hi3)
      : name_(name), lo1_(lo1), hi1_(hi1), lo2_(lo2), hi2_(hi2), lo3_(lo3), hi3_(hi3) {
    int64_t n1 = extent(name, lo1, hi1);
    n2_ = extent(name, lo2, hi2);
    n3_ = extent(name, lo3, hi3);
    checkallocation(name, n1, n2_ * n3_, sizeof(T));
    data_.resize(static_cast<size_t>(n1 * n2_ * n3_));
    fill(T{});
  }
  // The same bounds, taking `storage` as the elements as they are, row-major;
  // elements past the array's are dropped.  Checks and throws as above.
  // REQUIRES: storage holds at least the array's elements.
  array3(const char* name, int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2, int64_t lo3,
         int64_t hi3, std::vector<T, hugepageallocator<T>>&& storage)
      : name_(name), lo1_(lo1), hi1_(hi1), lo2_(lo2), hi2_(hi2), lo3_(lo3), hi3_(hi3) {
    int64_t n1 = extent(name, lo1, hi1);
    n2_ = extent(name, lo2, hi2);
    n3_ = extent(name, lo3, hi3);
    checkallocation(name, n1, n2_ * n3_, sizeof(T));
    const size_t n = static_cast<size_t>(n1 * n2_ * n3_);
    if (storage.size() < n) {
      throw rangecheckerror(std::string(name) + " is given " + std::to_string(storage.size()) +
                            " elements for " + std::to_string(n));
    }
    data_ = std::move(storage);
    data_.resize(n);
  }

  T& operator()(int64_t i, int64_t j, int64_t k) { return data_[offset(i, j, k)]; }
  const T& operator()(int64_t i, int64_t j, int64_t k) const {
    return data_[offset(i, j, k)];
  }

  int64_t lo1() const { return lo1_; }
  int64_t hi1() const { return hi1_; }
  int64_t lo2() const { return lo2_; }
  int64_t hi2() const { return hi2_; }
  int64_t lo3() const { return lo3_; }
  int64_t hi3() const { return hi3_; }
  const char* name() const { return name_; }

  // Whole-array access, row-major: the last index varies fastest.
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  size_t elementcount() const { return data_.size(); }
  void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
  // Row (i, j) of the last dimension as an unchecked view by its own indices
  // lo3..hi3; i and j are checked, and Lo must be lo3().
  template <int64_t Lo>
  uncheckedview<T, Lo> row(int64_t i, int64_t j) {
    checkviewbound(name_, lo3_, Lo);
    return uncheckedview<T, Lo>(data_.data() + rowoffset(i, j));
  }
  template <int64_t Lo>
  uncheckedview<const T, Lo> row(int64_t i, int64_t j) const {
    checkviewbound(name_, lo3_, Lo);
    return uncheckedview<const T, Lo>(data_.data() + rowoffset(i, j));
  }

 private:
  size_t offset(int64_t i, int64_t j, int64_t k) const {
    if (i < lo1_ || i > hi1_) throwrangeerror(name_, 1, i, lo1_, hi1_);
    if (j < lo2_ || j > hi2_) throwrangeerror(name_, 2, j, lo2_, hi2_);
    if (k < lo3_ || k > hi3_) throwrangeerror(name_, 3, k, lo3_, hi3_);
    return static_cast<size_t>(((i - lo1_) * n2_ + (j - lo2_)) * n3_ + (k - lo3_));
  }
  size_t rowoffset(int64_t i, int64_t j) const {
    if (i < lo1_ || i > hi1_) throwrangeerror(name_, 1, i, lo1_, hi1_);
    if (j < lo2_ || j > hi2_) throwrangeerror(name_, 2, j, lo2_, hi2_);
    return static_cast<size_t>(((i - lo1_) * n2_ + (j - lo2_)) * n3_);
  }

  const char* name_ = "array";
  int64_t lo1_ = 1, hi1_ = 0, lo2_ = 0, hi2_ = -1, lo3_ = 0, hi3_ = -1;
  int64_t n2_ = 0, n3_ = 0;
  std::vector<T, hugepageallocator<T>> data_;
};

}  // namespace ostrel

#endif  // OSTREL_COMMON_CHECKEDARRAY_H_
