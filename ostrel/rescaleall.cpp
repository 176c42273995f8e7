// Scaling the plan so that the scarcest stock is used up exactly.
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::rescaleall() {
  getavailability();
  array1<float> usage("usage", 0, K());
  for (int64_t j = 0; j <= K(); j++) {
    usage[j] = resources[j] - availability[j];
  }
  // Scanned downwards with a strict test: a NaN ratio (no stock, no use) or
  // an infinite one (stock, no use) never lowers the factor.
  float factor = kLargestFloat;
  for (int64_t j = K(); j >= 0; j--) {
    float ratio = resources[j] / usage[j];
    if (ratio < factor) factor = ratio;
  }
  for (int64_t t = 1; t <= T(); t++) {
    intensities[t] = intensities[t] * factor;
  }
}

}  // namespace ostrel
