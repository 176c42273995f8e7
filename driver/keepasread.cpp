/*
 * Gathers a problem's nonzero technique amounts into two lists, outputs and inputs, each ordered
 * by technique and then product, and copies the stocks beside them.
 */
#include <algorithm>

#include "driver/planfigures.h"

namespace ostrel {

asreadmodel keepasread(const planningproblem& problem) {
  const array3<float>& techniques = problem.techniques;
  asreadmodel kept;
  const int64_t T = techniques.hi1();
  const int64_t products = techniques.hi3() + 1;
  const float* table = techniques.data();
  // Technique t's layer s is the row starting at ((t - 1) * 2 + s) * products.
  for (int64_t t = 1; t <= T; t++) {
    // With 3 products, technique 2's outputs start at (2 - 1) * 2 * 3 = 6 and its inputs at 9.
    const float* outputs = table + (t - 1) * 2 * products;
    const float* inputs = outputs + products;
    for (int64_t j = 0; j < products; j++) {
      if (outputs[j] != 0.0f) {
        kept.outputs.push_back({static_cast<int32_t>(t), static_cast<int32_t>(j), outputs[j]});
      }
    }
    for (int64_t j = 0; j < products; j++) {
      // Stored negated; negating back is exact.
      if (inputs[j] != 0.0f) {
        kept.inputs.push_back({static_cast<int32_t>(t), static_cast<int32_t>(j), -inputs[j]});
      }
    }
  }
  // Takes the bounds of resources, so the copy below fills it exactly.
  kept.stocks = array1<float>("stocks", problem.resources.lo(), problem.resources.hi());
  std::copy(problem.resources.data(), problem.resources.data() + problem.resources.size(),
            kept.stocks.data());
  return kept;
}

}  // namespace ostrel
