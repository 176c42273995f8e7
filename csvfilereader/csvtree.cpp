#include "csvfilereader/csvfilereader.h"

namespace ostrel {

// A node is a link, a kind and a 4-byte value: 12 bytes with padding.
static_assert(sizeof(csvcell) == 12);

// Slot 0 of both stores is never used, so that 0 can mean "none".
csvtree::csvtree() : cells_(1), texts_(1, 0) {}

std::string_view csvtree::text(cellref r) const {
  const csvcell& c = cells_[r];
  if (c.kind != cellkind::alpha || c.text == 0) return std::string_view();
  const unsigned char* t = texts_.data() + c.text;
  return std::string_view(reinterpret_cast<const char*>(t + 1), t[0]);
}

size_t csvtree::memoryusage() const {
  return cells_.capacity() * sizeof(csvcell) + texts_.capacity() +
         misreadnumbers_.capacity() * sizeof(cellplace);
}

}  // namespace ostrel
