#include "common/advisehugepages.h"

#include <sys/mman.h>

#include <cstdint>

namespace ostrel {

// The file buffer and the cell store of a table of numbers are written once,
// front to back, right after they are allocated: with 4 KiB pages a quarter
// of a parse went to page faults, with 2 MiB pages they all but vanish.
void advisehugepages(const void* data, size_t bytes) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  uintptr_t first = reinterpret_cast<uintptr_t>(data);
  uintptr_t begin = (first + kHugePage - 1) & ~(kHugePage - 1);
  uintptr_t end = (first + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace ostrel
