// The techniques in order of their values, for the search for best users.
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// A key that sorts upwards as the value goes downwards, for any value but
// NaN; +0 and -0 get the same key, and unequal values different keys.
uint32_t descendingkey(float v) {
  const uint32_t b = v == 0.0f ? 0u : std::bit_cast<uint32_t>(v);
  const uint32_t upwards = (b >> 31) != 0 ? ~b : (b | 0x80000000u);
  return ~upwards;
}

}  // namespace

// A stable sort by key of the techniques taken upwards, one byte of the key
// at a time from the lowest: equal values keep their techniques upwards.
void runstate::rankbyvalue() {
  const auto value = techniquevalues.unchecked<1>();
  uint32_t* keys = rankkeys.data();
  int32_t* order = valueorder.data();
  uint32_t* otherkeys = sparekeys.data();
  int32_t* otherorder = spareorder.data();
  int64_t n = 0;
  for (int64_t t = 1; t <= T(); t++) {
    if (std::isnan(value[t])) continue;
    keys[n] = descendingkey(value[t]);
    order[n] = static_cast<int32_t>(t);
    n++;
  }
  for (int shift = 0; shift < 32; shift += 8) {
    int64_t count[256] = {};
    for (int64_t i = 0; i < n; i++) count[(keys[i] >> shift) & 255]++;
    // A byte that every key shares moves nothing.
    if (n == 0 || count[(keys[0] >> shift) & 255] == n) continue;
    int64_t at = 0;
    for (int64_t& c : count) {
      const int64_t here = c;
      c = at;
      at += here;
    }
    for (int64_t i = 0; i < n; i++) {
      const int64_t to = count[(keys[i] >> shift) & 255]++;
      otherkeys[to] = keys[i];
      otherorder[to] = order[i];
    }
    std::swap(keys, otherkeys);
    std::swap(order, otherorder);
  }
  if (order != valueorder.data()) {
    for (int64_t i = 0; i < n; i++) {
      valueorder.data()[i] = order[i];
      rankkeys.data()[i] = keys[i];
    }
  }
  keys = rankkeys.data();
  int32_t* runend = valuerunend.data();
  for (int64_t s = n - 1; s >= 0; s--) {
    runend[s] = s + 1 < n && keys[s] == keys[s + 1] ? runend[s + 1] : static_cast<int32_t>(s + 1);
  }
  rankedtechniques = n;
}

}  // namespace ostrel
