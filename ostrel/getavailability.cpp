// Stock of each product left at the current intensities.
#include <cmath>

#include "ostrel/float4.h"
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::getavailability() {
  const int64_t n = K() + 1;
  // Stocks of another length than the table's products are caught by the
  // range checks of the plain form.
  if (plainforms || availability.size() != n || resources.size() != n) {
    return getavailabilityplain();
  }
  const float* in = intensities.data();
  bool finite = true;
  for (int64_t t = 0; t < T(); t++) finite = finite && std::isfinite(in[t]);
  if (finite && productmajor) return getavailabilitybyproduct();

  const float* table = techniques.data();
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

// The same sums product by product: each product's terms are its column of
// non-zero inputs, techniques upwards, so every sum adds the same terms in
// the same order as above.  Four products are summed side by side, one per
// lane, for as long as all four columns last; each lane then finishes its
// own column.  REQUIRES: every intensity is finite.
void runstate::getavailabilitybyproduct() {
  const int64_t n = K() + 1;
  const float* x = intensities.data();
  const float* r = resources.data();
  const int64_t* start = columnstart.data();
  const int32_t* t = columntechniques.data();
  const float* c = columncoefficients.data();
  float* a = availability.data();
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const int64_t p0 = start[j], p1 = start[j + 1], p2 = start[j + 2], p3 = start[j + 3];
    const int64_t e0 = p1, e1 = p2, e2 = p3, e3 = start[j + 4];
    int64_t common = e0 - p0;
    if (e1 - p1 < common) common = e1 - p1;
    if (e2 - p2 < common) common = e2 - p2;
    if (e3 - p3 < common) common = e3 - p3;
    float4 sum = load4(r + j);
    for (int64_t s = 0; s < common; s++) {
      const float4 cv{c[p0 + s], c[p1 + s], c[p2 + s], c[p3 + s]};
      const float4 xv{x[t[p0 + s] - 1], x[t[p1 + s] - 1], x[t[p2 + s] - 1], x[t[p3 + s] - 1]};
      sum = cv * xv + sum;
    }
    const int64_t begin[4] = {p0, p1, p2, p3}, end[4] = {e0, e1, e2, e3};
    for (int l = 0; l < 4; l++) {
      float lane = sum[l];
      for (int64_t i = begin[l] + common; i < end[l]; i++) lane = c[i] * x[t[i] - 1] + lane;
      a[j + l] = lane;
    }
  }
  for (; j < n; j++) {
    float sum = r[j];
    for (int64_t i = start[j]; i < start[j + 1]; i++) sum = c[i] * x[t[i] - 1] + sum;
    a[j] = sum;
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
