// The second inner optimiser: lowers what is not equated, hands the freed
// stock to the most valuable users and scales the plan to the stocks.
#include "ostrel/ostrel.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// 1 - stepsize for a product that is not equated, 1 (or the float just below
// it) for an equated one.
float adjustment(float equatedflag, float step) {
  return (equatedflag * step + 1.0f) - step;
}

}  // namespace

void runstate::elvardsoptimiser() {
  lowernonequatedmultipliers();
  lowernonequatedintensities();
  redistributeresources();
  rescaleafterredistribution();
  stepsize = stepsize * kStepsizeDecay;
}

void runstate::lowernonequatedmultipliers() {
  for (int64_t j = 0; j <= multipliers.hi(); j++) {
    multipliers[j] = adjustment(equated[j], stepsize) * multipliers[j];
  }
  renormalisemultipliers();
}

void runstate::lowernonequatedintensities() {
  for (int64_t t = 1; t <= intensities.hi(); t++) {
    int64_t j = outputindex[t];
    intensities[t] = intensities[t] * adjustment(equated[j], stepsize);
  }
}

void runstate::renormalisemultipliers() {
  float n = static_cast<float>(K() + 1);
  // Summed downwards from the highest product, each term divided first.
  float mean = 0.0f;
  for (int64_t j = multipliers.hi(); j >= 0; j--) {
    mean = multipliers[j] / n + mean;
  }
  for (int64_t j = 0; j <= multipliers.hi(); j++) {
    multipliers[j] = multipliers[j] / mean;
  }
}

}  // namespace ostrel
