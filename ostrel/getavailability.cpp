// Stock of each product left at the current intensities.
#include <cmath>

#include "ostrel/float4.h"
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::getavailability() {
  sumavailability();
  bool notnegative = true;
  const float* a = availability.data();
  for (int64_t j = 0; j < availability.size(); j++) notnegative = notnegative && !(a[j] < 0.0f);
  availabilitynotnegative = notnegative;
}

void runstate::sumavailability() {
  const int64_t n = K() + 1;
  // Stocks of other bounds than the table's products are caught by the
  // range checks of the plain form.
  if (plainforms || availability.lo() != 0 || availability.size() != n || resources.lo() != 0 ||
      resources.size() != n) {
    return getavailabilityplain();
  }
  const auto x = intensities.unchecked<1>();
  bool finite = true, zero = true;
  for (int64_t t = 1; t <= T(); t++) {
    finite = finite && std::isfinite(x[t]);
    zero = zero && x[t] == 0.0f;
  }
  const auto a = availability.unchecked<0>();
  const auto r = resources.unchecked<0>();
  // Every intensity a zero of either sign (as in every attempt of the
  // initial search) and every input finite: each term is a zero, so every
  // availability is its stock up to the sign of a zero.
  if (zero && index.finiteinputs) {
    for (int64_t j = 0; j < n; j++) a[j] = r[j];
    return;
  }
  if (finite && index.productmajor) return getavailabilitybyproduct();

  const auto start = index.inputstart.unchecked<1>();
  const auto products = index.inputproducts.unchecked<0>();
  const auto coefficients = index.inputcoefficients.unchecked<0>();
  const auto runs = index.segmentstart.unchecked<1>();
  const auto from = index.segmentfrom.unchecked<0>();
  const auto to = index.segmentto.unchecked<0>();
  const auto base = index.segmentbase.unchecked<0>();
  const float* swept = index.segmentcoefficients.data();
  for (int64_t j = 0; j < n; j++) a[j] = r[j];
  // Techniques upwards, as in the plain form, so every product sees its
  // terms in the same order.  A term left out is a zero coefficient times a
  // finite intensity: a zero, which leaves the sum as it is or, when the sum
  // is itself a zero, at most flips its sign.  With a non-finite intensity
  // that term would be NaN, so such a technique is swept whole.
  for (int64_t t = 1; t <= T(); t++) {
    const float xt = x[t];
    if (!std::isfinite(xt)) {
      const float* c = wholerow(t, 1);
      for (int64_t j = 0; j < n; j++) a[j] = c[j] * xt + a[j];
    } else if (index.denseinputs(t)) {
      for (int64_t s = runs[t]; s < runs[t + 1]; s++) {
        const float* c = swept + base[s];  // c[0] is product from[s]
        for (int64_t j = from[s]; j < to[s]; j++) a[j] = c[j - from[s]] * xt + a[j];
      }
    } else {
      for (int64_t i = start[t]; i < start[t + 1]; i++) {
        const int64_t j = products[i];
        a[j] = coefficients[i] * xt + a[j];
      }
    }
  }
}

// The same sums product by product: each product's terms are its column of
// non-zero inputs, techniques upwards, so every sum adds the same terms in
// the same order as above.  Four products are summed side by side, one per
// lane, for as long as all four columns last; each lane then finishes its
// own column.  The part of the four columns summed side by side is read
// from the index's groups, where its techniques and coefficients lie four
// at a time.  REQUIRES: every intensity is finite; the index's groups are
// made (groupcolumns).
void runstate::getavailabilitybyproduct() {
  const int64_t n = K() + 1;
  const auto x = intensities.unchecked<1>();
  const auto r = resources.unchecked<0>();
  const auto start = index.columnstart.unchecked<0>();
  const auto t = index.columntechniques.unchecked<0>();
  const auto c = index.columncoefficients.unchecked<0>();
  const auto groupstart = index.groupstart.unchecked<0>();
  const int32_t* gt = index.grouptechniques.data();
  const float* gc = index.groupcoefficients.data();
  const auto a = availability.unchecked<0>();
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const int64_t p0 = start[j], p1 = start[j + 1], p2 = start[j + 2], p3 = start[j + 3];
    const int64_t e0 = p1, e1 = p2, e2 = p3, e3 = start[j + 4];
    const int64_t from = groupstart[j / 4], common = (groupstart[j / 4 + 1] - from) / 4;
    float4 sum = load4(&r[j]);
    for (int64_t q = from; q < from + 4 * common; q += 4) {
      const int4 tv = load4(gt + q);
      const float4 xv{x[tv[0]], x[tv[1]], x[tv[2]], x[tv[3]]};
      sum = load4(gc + q) * xv + sum;
    }
    const int64_t begin[4] = {p0, p1, p2, p3}, end[4] = {e0, e1, e2, e3};
    for (int l = 0; l < 4; l++) {
      float lane = sum[l];
      for (int64_t i = begin[l] + common; i < end[l]; i++) lane = c[i] * x[t[i]] + lane;
      a[j + l] = lane;
    }
  }
  for (; j < n; j++) {
    float sum = r[j];
    for (int64_t i = start[j]; i < start[j + 1]; i++) sum = c[i] * x[t[i]] + sum;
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
      float use = coefficient(t, 1, j) * intensities[t];
      availability[j] = use + availability[j];
    }
  }
}

}  // namespace ostrel
