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

// Each multiplier and intensity is its own product: the threads share them
// by ranges (one thread takes them all in one range, by the same code),
// once the arrays are known to have the run's sizes.
bool runstate::sizedforranges() const {
  return multipliers.lo() == 0 && multipliers.size() == K() + 1 &&
         intensities.lo() == 1 && intensities.size() == T() && equated.size() == K() + 1 &&
         outputindex.lo() == 1 && outputindex.size() == T();
}

void runstate::lowernonequatedmultipliers() {
  if (!sizedforranges()) {
    for (int64_t j = 0; j <= multipliers.hi(); j++) {
      multipliers[j] = adjustment(equated[j], stepsize) * multipliers[j];
    }
  } else {
    float* m = multipliers.data();
    const float* marks = equated.data();
    const float step = stepsize;
    shareranges(0, K() + 1, [&](int64_t from, int64_t to, int) {
      for (int64_t j = from; j < to; j++) m[j] = adjustment(marks[j], step) * m[j];
    });
  }
  renormalisemultipliers();
}

void runstate::lowernonequatedintensities() {
  if (!sizedforranges()) {
    for (int64_t t = 1; t <= intensities.hi(); t++) {
      int64_t j = outputindex[t];
      intensities[t] = intensities[t] * adjustment(equated[j], stepsize);
    }
    return;
  }
  const auto x = intensities.unchecked<1>();
  const auto o = outputindex.unchecked<1>();
  const float* marks = equated.data();
  const float step = stepsize;
  shareranges(1, T() + 1, [&](int64_t from, int64_t to, int) {
    for (int64_t t = from; t < to; t++) x[t] = x[t] * adjustment(marks[o[t]], step);
  });
}

void runstate::renormalisemultipliers() {
  float n = static_cast<float>(K() + 1);
  // Summed downwards from the highest product, each term divided first.
  float mean = 0.0f;
  if (sizedforranges()) {
    const float* m = multipliers.data();
    for (int64_t j = K(); j >= 0; j--) mean = m[j] / n + mean;
  } else {
    for (int64_t j = multipliers.hi(); j >= 0; j--) {
      mean = multipliers[j] / n + mean;
    }
  }
  if (!sizedforranges()) {
    for (int64_t j = 0; j <= multipliers.hi(); j++) {
      multipliers[j] = multipliers[j] / mean;
    }
    return;
  }
  float* m = multipliers.data();
  shareranges(0, K() + 1, [&](int64_t from, int64_t to, int) {
    for (int64_t j = from; j < to; j++) m[j] = m[j] / mean;
  });
}

}  // namespace ostrel
