// Finding where a sequence of states comes back to a state it had.
#include "ostrel/cyclefinder.h"

#include <cstring>

namespace ostrel {
namespace {

// A 64-bit hash of the bits of n floats: four words mixed side by side,
// then together.
uint64_t hashof(const float* state, size_t n) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  uint64_t lanes[4] = {1, 2, 3, 4};
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int l = 0; l < 4; l++) {
      uint64_t word;
      std::memcpy(&word, state + i + 2 * l, sizeof word);
      lanes[l] = (lanes[l] ^ word) * kOdd;
      lanes[l] ^= lanes[l] >> 29;
    }
  }
  uint64_t h = n;
  for (; i < n; i++) {
    uint32_t word;
    std::memcpy(&word, state + i, sizeof word);
    h = (h ^ word) * kOdd;
  }
  for (uint64_t lane : lanes) {
    h = (h ^ lane) * kOdd;
    h ^= h >> 31;
  }
  return h;
}

bool same(const std::vector<float>& saved, const float* state, size_t n) {
  return std::memcmp(saved.data(), state, n * sizeof(float)) == 0;
}

}  // namespace

int64_t cyclefinder::next(const float* state, size_t n, int64_t at) {
  if (!seen_.empty() && same(seen_, state, n)) return at - seenat_;
  if (probelength_ > 0 && at - probeat_ == probelength_) {
    if (same(probe_, state, n)) return probelength_;
    probelength_ = 0;  // the hashes collided
  }
  const uint64_t h = hashof(state, n);
  auto found = hashes_.find(h);
  if (found != hashes_.end()) {
    if (probelength_ == 0) {
      probelength_ = at - found->second;
      probeat_ = at;
      probe_.assign(state, state + n);
    }
    found->second = at;
  } else if (hashes_.size() < kMostHashes) {
    hashes_.emplace(h, at);
  }
  if (seen_.empty() || at - seenat_ == round_) {
    if (!seen_.empty()) round_ *= 2;
    seen_.assign(state, state + n);
    seenat_ = at;
  }
  return 0;
}

}  // namespace ostrel
