/*
 * Compares the bytes an array would need with the machine's whole physical memory, not with what
 * is free at the moment.
 */
#include "common/memorylimit.h"

#include <unistd.h>

#include <limits>

namespace ostrel {

notenoughmemory::notenoughmemory(const std::string& detail)
    : std::runtime_error("not enough memory " + detail) {}

uint64_t memorylimit() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pagesize = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 for a value it cannot tell; the limit then becomes the largest 64-bit number.
  if (pages <= 0 || pagesize <= 0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pagesize);
}

namespace {

[[noreturn]] void refuse(const char* what, const std::string& size) {
  throw notenoughmemory("for " + std::string(what) + ": " + size + " bytes asked for, " +
                        std::to_string(memorylimit()) + " bytes in this machine");
}

}  // namespace

void checkallocation(const char* what, int64_t count1, int64_t count2,
                     size_t elementsize) {
  // Must precede the casts below, which would turn a negative count into a huge one.
  if (count1 <= 0 || count2 <= 0) return;
  // In 64 bits, 2^32 x 2^32 elements of 4 bytes would wrap to 0 and pass.
  unsigned __int128 bytes = static_cast<unsigned __int128>(count1) *
                            static_cast<unsigned __int128>(count2) * elementsize;
  if (bytes > memorylimit()) {
    // Print the 128-bit figure in decimal.
    std::string digits;
    unsigned __int128 b = bytes;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(b % 10)));
      b /= 10;
    } while (b != 0);
    refuse(what, digits);
  }
}

void checkallocation(const char* what, int64_t count, size_t elementsize) {
  checkallocation(what, count, 1, elementsize);
}

}  // namespace ostrel
