#include "ostrel/randomgenerator.h"

namespace ostrel {
namespace {

constexpr int64_t kModulus = 2147483647;  // 2^31 - 1
constexpr int64_t kMultiplier = 16807;
constexpr int kLagLong = 31;
constexpr int kLagShort = 3;
// Words 0..30 come from the seed; 31..33 repeat words 0..2.
constexpr int kSeeded = 31;
// Sums made before the first value is returned.
constexpr int kDiscarded = 310;
constexpr uint32_t kSeed = 1;

}  // namespace

randomgenerator::randomgenerator() {
  state_[0] = kSeed;
  for (int i = 1; i < kSeeded; i++) {
    // Exact in 64 bits: both factors are below 2^31.
    state_[i] = static_cast<uint32_t>(kMultiplier * state_[i - 1] % kModulus);
  }
  for (int i = kSeeded; i < kWords; i++) state_[i] = state_[i - kSeeded];
  k_ = kWords;
  for (int i = 0; i < kDiscarded; i++) next();
}

int32_t randomgenerator::next() {
  // Word k replaces word k - 34, the oldest kept.  Unsigned: the sum wraps
  // modulo 2^32.
  const uint32_t word = state_[(k_ - kLagLong) % kWords] + state_[(k_ - kLagShort) % kWords];
  state_[k_ % kWords] = word;
  k_++;
  return static_cast<int32_t>(word >> 1);
}

}  // namespace ostrel
