// Huge pages for large memory blocks that are written soon after they are
// allocated: the file buffer, the cell store and the big arrays.
#ifndef OSTREL_COMMON_ADVISEHUGEPAGES_H_
#define OSTREL_COMMON_ADVISEHUGEPAGES_H_

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace ostrel {

// Asks the kernel to back the 2 MiB-aligned part of [data, data + bytes) with
// huge pages.  Only advice: where the kernel declines, nothing changes.
void advisehugepages(const void* data, size_t bytes);

// Construction for allocators whose users write every element they keep:
// an element is default-initialised, so one of a trivial type (a float) is
// left as the memory holds it, and a resize costs no fill.
struct defaultinitconstruct {
  template <typename U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// An allocator that puts blocks of 1 MiB and more on 2 MiB boundaries and
// advises huge pages for them: zeroing a large array then costs a few page
// faults instead of one per 4 KiB.  Smaller blocks come from the usual heap.
template <typename T>
struct hugepageallocator : defaultinitconstruct {
  using value_type = T;
  static constexpr size_t kHugePage = size_t{2} << 20;
  static constexpr size_t kSmallest = size_t{1} << 20;

  hugepageallocator() = default;
  template <typename U>
  hugepageallocator(const hugepageallocator<U>&) {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    size_t bytes = n * sizeof(T);
    if (bytes < kSmallest) return std::allocator<T>().allocate(n);
    size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (p == nullptr) throw std::bad_alloc();
    advisehugepages(p, rounded);
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kSmallest) {
      std::allocator<T>().deallocate(p, n);
    } else {
      std::free(p);
    }
  }
  template <typename U>
  bool operator==(const hugepageallocator<U>&) const { return true; }
};

}  // namespace ostrel

#endif  // OSTREL_COMMON_ADVISEHUGEPAGES_H_
