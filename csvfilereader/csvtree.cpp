#include "csvfilereader/csvfilereader.h"

#include <algorithm>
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
         body_.rowstart.capacity() * sizeof(uint32_t) +
         body_.column.capacity() * sizeof(int32_t) + body_.value.capacity() * sizeof(float);
}

float csvtree::bodyvalue(int64_t i, int64_t j) const {
  const auto first = body_.column.begin() + body_.rowstart[static_cast<size_t>(i - 1)];
  const auto last = body_.column.begin() + body_.rowstart[static_cast<size_t>(i)];
  const auto at = std::lower_bound(first, last, static_cast<int32_t>(j));
  if (at == last || *at != j) return 0.0f;
  return body_.value[static_cast<size_t>(at - body_.column.begin())];
}

void csvtree::bodyrow(int64_t i, float* values) const {
  if (body_.cols <= 0) return;
  std::fill(values, values + body_.cols, 0.0f);
  for (int64_t e = body_.rowstart[static_cast<size_t>(i - 1)];
       e < body_.rowstart[static_cast<size_t>(i)]; e++) {
    values[body_.column[static_cast<size_t>(e)] - 1] = body_.value[static_cast<size_t>(e)];
  }
}

sparsebody csvtree::takebody() {
  bodytaken_ = true;
  sparsebody body = std::move(body_);
  body_ = sparsebody();
  return body;
}

}  // namespace ostrel
