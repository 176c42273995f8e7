#include <algorithm>
#include <bit>
#include <cstdint>

#include "setup/planfigures.h"

namespace ostrel {

namespace {

// Rows hold mostly zeros: keepnonzeros passes over a block of this many with
// one test.
constexpr int64_t kZeroBlock = 16;

}  // namespace

void keepnonzerosplain(const float* row, int64_t from, int64_t to, int32_t technique,
                       float sign, std::vector<coefficient>& list) {
  for (int64_t j = from; j < to; j++) {
    if (row[j] != 0.0f) list.push_back({technique, static_cast<int32_t>(j), sign * row[j]});
  }
}

void keepnonzeros(const float* row, int64_t from, int64_t to, int32_t technique, float sign,
                  std::vector<coefficient>& list) {
  // Agrees with keepnonzerosplain whatever the row holds: a float is != 0
  // exactly when its bits other than the sign are not all 0 (NaN included,
  // -0 not), so a block is passed over only when the plain test would fail
  // on each of its entries; the other blocks go through the plain form, in
  // order.  The bits are or-ed together, which vectorises.
  int64_t j = from;
  for (; j + kZeroBlock <= to; j += kZeroBlock) {
    uint32_t bits = 0;
    for (int64_t k = 0; k < kZeroBlock; k++) bits |= std::bit_cast<uint32_t>(row[j + k]);
    if ((bits & 0x7fffffffu) != 0) keepnonzerosplain(row, j, j + kZeroBlock, technique, sign, list);
  }
  keepnonzerosplain(row, j, to, technique, sign, list);
}

asreadmodel keepasread(const planningproblem& problem, bool withinputs) {
  const array3<float>& techniques = problem.techniques;
  asreadmodel kept;
  const int64_t T = techniques.hi1();
  const int64_t products = techniques.hi3() + 1;
  const float* table = techniques.data();
  // Technique t's layer s is the row starting at ((t - 1) * 2 + s) * products.
  for (int64_t t = 1; t <= T; t++) {
    const float* outputs = table + (t - 1) * 2 * products;
    const float* inputs = outputs + products;
    keepnonzeros(outputs, 0, products, static_cast<int32_t>(t), 1.0f, kept.outputs);
    // Stored negated; negating back is exact.
    if (withinputs) keepnonzeros(inputs, 0, products, static_cast<int32_t>(t), -1.0f, kept.inputs);
  }
  kept.stocks = array1<float>("stocks", problem.resources.lo(), problem.resources.hi());
  std::copy(problem.resources.data(), problem.resources.data() + problem.resources.size(),
            kept.stocks.data());
  return kept;
}

}  // namespace ostrel
