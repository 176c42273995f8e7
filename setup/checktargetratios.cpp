/*
 * Refuses a model before the run by throwing at the first non-zero target whose float quotient by
 * targets[0] is not a normal number.
 */
#include <cmath>
#include <limits>
#include <string>

#include "setup/planguards.h"
#include "setup/shortestfloat.h"

namespace ostrel {

void checktargetratios(const modelnames& names, const array1<float>& targets) {
  if (targets.empty()) return;
  const float first = targets[0];
  for (int64_t j = 0; j <= targets.hi(); j++) {
    if (targets[j] == 0.0f) continue;
    // As the method forms it.
    const float ratio = targets[j] / first;
    const float size = std::fabs(ratio);
    // Written as the passing case, so a NaN ratio, which fails both comparisons, is refused too.
    // Targets of 1e20 and 1e-20 give 1e-40, below the least normal float of about 1.18e-38, and
    // throw.
    if (size >= std::numeric_limits<float>::min() && size <= std::numeric_limits<float>::max()) {
      continue;
    }
    throw unplannable("invalid model: the target of " + productnamed(names, j) + ", " +
                      shortestfloat(targets[j]) + ", is " + shortestfloat(ratio) +
                      " times the first product's target of " + shortestfloat(first) +
                      ", outside the range of single precision, in which the method measures it");
  }
}

}  // namespace ostrel
