#include "csvfilereader/csvfilereader.h"

#include <utility>

namespace ostrel {

// A node is a kind byte and a 4-byte value, held in two stores: 5 bytes.
// The value holds a number's bits, so a float must fit it exactly.
static_assert(sizeof(cellkind) + sizeof(uint32_t) == 5);
static_assert(sizeof(float) == sizeof(uint32_t));

// Slot 0 of every store is never used, so that 0 can mean "none"; node 0 is
// an empty text (offset 0).
csvtree::csvtree() : kinds_(1, cellkind::alpha), values_(1, 0), texts_(1, 0) {}

std::string_view csvtree::text(cellref r) const {
  if (kinds_[r] != cellkind::alpha || values_[r] == 0) return std::string_view();
  const unsigned char* t = texts_.data() + values_[r];
  return std::string_view(reinterpret_cast<const char*>(t + 1), t[0]);
}

size_t csvtree::memoryusage() const {
  return kinds_.capacity() * sizeof(cellkind) + values_.capacity() * sizeof(uint32_t) +
         texts_.capacity() + misreadnumbers_.capacity() * sizeof(cellplace) +
         misreadnames_.capacity() * sizeof(misreadname) +
         bodycolumns_.capacity() * sizeof(float);
}

std::vector<float, hugepageallocator<float>> csvtree::takebody(int64_t& stride) {
  stride = bodystride_;
  bodytaken_ = true;
  return std::move(bodycolumns_);
}

}  // namespace ostrel
