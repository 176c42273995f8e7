// Bitmaps of the users of the products that many techniques use.
#include <cstdint>

#include "ostrel/techniqueindex.h"

namespace ostrel {

// Gives each product with enough users a row of T / 64 + 1 words in one shared array, where bit t
// is set when technique t uses the product. The first pass hands out the rows, the second fills
// them from the user lists.
void mapusers(techniqueindex& x, int64_t T, int64_t leastusers) {
  const int64_t products = x.userstart.size() > 0 ? x.userstart.size() - 1 : 0;
  const auto start = x.userstart.unchecked<0>();
  const int64_t words = T / 64 + 1;  // bits 0..T
  x.userbitsat = array1<int64_t>("userbitsat", 0, products - 1);
  const auto at = x.userbitsat.unchecked<0>();
  int64_t mapped = 0;
  for (int64_t j = 0; j < products; j++) {
    const int64_t users = start[j + 1] - start[j];
    const bool many = users >= leastusers && users > 0 && users * kMappedUsersShare >= T;
    // -1 marks a product without a row, which the second pass skips.
    at[j] = many ? mapped * words : -1;
    mapped += many;
  }
  x.userbits = array1<uint64_t>("userbits", 0, mapped * words - 1);
  x.userbits.fill(0);
  const auto bits = x.userbits.unchecked<0>();
  const auto users = x.users.unchecked<0>();
  for (int64_t j = 0; j < products; j++) {
    if (at[j] < 0) continue;
    for (int64_t i = start[j]; i < start[j + 1]; i++) {
      const int64_t t = users[i];
      // Technique 70 sets bit 6 of word 1.
      bits[at[j] + t / 64] |= uint64_t{1} << (t % 64);
    }
  }
}

}  // namespace ostrel
