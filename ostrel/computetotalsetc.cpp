// Totals of the current plan and the marks of the equated products.
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::computetotalsetc() {
  totals.fill(0.0f);
  // Techniques upwards; only a technique's output of its own product counts
  // (mainoutputs[t], kept from the table).
  for (int64_t t = 1; t <= T(); t++) {
    int64_t j = outputindex[t];
    float term = mainoutputs[t] * intensities[t];
    totals[j] = term + totals[j];
  }

  // Products upwards; on equal totals the first stays, which makes no
  // difference to the value.
  float lowesttargettotal = kSentinelHigh;
  for (int64_t j = 0; j <= K(); j++) {
    if (targets[j] > 0.0f && totals[j] < lowesttargettotal) lowesttargettotal = totals[j];
  }

  // The difference is taken in double so that it is not rounded back to a
  // float before the strict test.
  for (int64_t j = 0; j <= K(); j++) {
    double d = static_cast<double>(totals[j]) - static_cast<double>(lowesttargettotal);
    equated[j] = (d > -kEquatedWithin && d < kEquatedWithin) ? 1.0f : 0.0f;
  }
}

}  // namespace ostrel
