// The memory that one array may take, decided before anything is allocated.
#ifndef OSTREL_COMMON_MEMORYLIMIT_H_
#define OSTREL_COMMON_MEMORYLIMIT_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace ostrel {

// Thrown when an allocation would not fit.  what() is the whole line the
// program prints: it begins with "not enough memory" and names what was asked
// for and how many bytes that needs.
class notenoughmemory : public std::runtime_error {
 public:
  explicit notenoughmemory(const std::string& detail);
};

// The most bytes one allocation may ask for: the machine's physical memory.
// A larger request could only end in swapping or the kernel's out-of-memory
// killer, so it is refused up front.
uint64_t memorylimit();

// Throws notenoughmemory when `count` elements (or `count1` x `count2`) of
// `elementsize` bytes overflow or exceed memorylimit(); `what` names them.
void checkallocation(const char* what, int64_t count, size_t elementsize);
void checkallocation(const char* what, int64_t count1, int64_t count2,
                     size_t elementsize);

}  // namespace ostrel

#endif  // OSTREL_COMMON_MEMORYLIMIT_H_
