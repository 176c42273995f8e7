// Stock of each product left at the current intensities.
#include <cmath>

#include "ostrel/runstate.h"

namespace ostrel {

void runstate::getavailability() {
  const int64_t n = K() + 1;
  // Stocks of another length than the table's products are caught by the
  // range checks of the plain form.
  if (availability.size() != n || resources.size() != n) return getavailabilityplain();
  const float* table = techniques.data();
  const float* in = intensities.data();
  const int64_t* start = inputstart.data();
  const int32_t* products = inputproducts.data();
  const float* coefficients = inputcoefficients.data();
  float* a = availability.data();
  for (int64_t j = 0; j < n; j++) a[j] = resources.data()[j];
  // Techniques upwards, as in the plain form, so every product sees its
  // terms in the same order.  A term left out is a zero coefficient times a
  // finite intensity: a zero, which leaves the sum as it is or, when the sum
  // is itself a zero, at most flips its sign.  With a non-finite intensity
  // that term would be NaN, so such a technique is swept whole.
  const int32_t* from = spanstart.data();
  const int32_t* to = spanend.data();
  for (int64_t t = 1; t <= T(); t++) {
    const float* c = table + ((t - 1) * 2 + 1) * n;
    const float x = in[t - 1];
    if (!std::isfinite(x)) {
      for (int64_t j = 0; j < n; j++) a[j] = c[j] * x + a[j];
    } else if (denseinputs(t)) {
      for (int64_t j = from[t - 1]; j < to[t - 1]; j++) a[j] = c[j] * x + a[j];
    } else {
      for (int64_t i = start[t - 1]; i < start[t]; i++) {
        const int64_t j = products[i];
        a[j] = coefficients[i] * x + a[j];
      }
    }
  }
}

void runstate::getavailabilityplain() {
  for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
    availability[j] = resources[j];
  }
  // Techniques upwards: each technique's use is added in turn.
  for (int64_t t = 1; t <= T(); t++) {
    for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
      float use = techniques(t, 1, j) * intensities[t];
      availability[j] = use + availability[j];
    }
  }
}

}  // namespace ostrel
