/*
 * Copies the model's non-zero coefficients and stocks into flat lists that measureplan later
 * multiplies by the intensities, turning the stored negated inputs positive on the way.
 */
#include <algorithm>
#include <cstdint>

#include "setup/planfigures.h"

namespace ostrel {

asreadmodel keepasread(const planningproblem& problem, bool withinputs) {
  const model& techniques = problem.techniques;
  asreadmodel kept;
  const int64_t T = techniques.T();
  kept.outputs.reserve(static_cast<size_t>(techniques.outputcount()));
  // The stored entry counts are upper bounds, since zero entries are skipped below.
  if (withinputs) kept.inputs.reserve(static_cast<size_t>(techniques.inputcount()));
  for (int64_t t = 1; t <= T; t++) {
    const auto technique = static_cast<int32_t>(t);
    // Entries of technique t fill the half-open range from start[t] to start[t + 1]; equal starts
    // mean it has none.
    for (int64_t e = techniques.outputstart[t]; e < techniques.outputstart[t + 1]; e++) {
      const float x = techniques.outputamount[static_cast<size_t>(e)];
      if (x != 0.0f) kept.outputs.push_back({technique, techniques.outputproduct[e], 1.0f * x});
    }
    // Without inputs, measureplan finds a use of 0 for every product and leaves each stock whole.
    if (!withinputs) continue;
    for (int64_t e = techniques.inputstart[t]; e < techniques.inputstart[t + 1]; e++) {
      const float x = techniques.inputamount[static_cast<size_t>(e)];
      // Stored negated; negating back is exact.
      if (x != 0.0f) kept.inputs.push_back({technique, techniques.inputproduct[e], -1.0f * x});
    }
  }
  // A separate array with the same bounds, so that later changes to problem.resources do not reach
  // the kept stocks.
  kept.stocks = array1<float>("stocks", problem.resources.lo(), problem.resources.hi());
  std::copy(problem.resources.data(), problem.resources.data() + problem.resources.size(),
            kept.stocks.data());
  return kept;
}

}  // namespace ostrel
