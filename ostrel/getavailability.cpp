// Stock of each product left at the current intensities.
#include <cmath>
#include <cstdint>
#include <vector>

#include "ostrel/float4.h"
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::getavailability() {
  sumavailability();
  const float* a = availability.data();
  availabilitynotnegative = everyrange(0, availability.size(), [&](int64_t from, int64_t to) {
    bool none = true;
    for (int64_t j = from; j < to; j++) none = none && !(a[j] < 0.0f);
    return none;
  });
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
  std::vector<uint8_t> finites(static_cast<size_t>(parts()), 1), zeros(finites);
  shareranges(1, T() + 1, [&](int64_t from, int64_t to, int p) {
    bool finite = true, zero = true;
    for (int64_t t = from; t < to; t++) {
      finite = finite && std::isfinite(x[t]);
      zero = zero && x[t] == 0.0f;
    }
    finites[static_cast<size_t>(p)] = finite;
    zeros[static_cast<size_t>(p)] = zero;
  });
  bool finite = true, zero = true;
  for (size_t p = 0; p < finites.size(); p++) {
    finite = finite && finites[p] != 0;
    zero = zero && zeros[p] != 0;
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
// at a time.  Each product's sum is its own, so the pool's threads take
// pieces of whole groups, and the sums are the same however the products
// are split.  REQUIRES: every intensity is
// finite; the index's groups are made (groupcolumns).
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
  // Products from..to-1: from a multiple of 4, to one too or n.
  auto sum = [&](int64_t from, int64_t to) {
    int64_t j = from;
    for (; j + 4 <= to; j += 4) {
      const int64_t p0 = start[j], p1 = start[j + 1], p2 = start[j + 2], p3 = start[j + 3];
      const int64_t e0 = p1, e1 = p2, e2 = p3, e3 = start[j + 4];
      const int64_t first = groupstart[j / 4], common = (groupstart[j / 4 + 1] - first) / 4;
      float4 lanes = load4(&r[j]);
      for (int64_t q = first; q < first + 4 * common; q += 4) {
        const int4 tv = load4(gt + q);
        const float4 xv{x[tv[0]], x[tv[1]], x[tv[2]], x[tv[3]]};
        lanes = load4(gc + q) * xv + lanes;
      }
      const int64_t begin[4] = {p0, p1, p2, p3}, end[4] = {e0, e1, e2, e3};
      for (int l = 0; l < 4; l++) {
        float lane = lanes[l];
        for (int64_t i = begin[l] + common; i < end[l]; i++) lane = c[i] * x[t[i]] + lane;
        a[j + l] = lane;
      }
    }
    for (; j < to; j++) {
      float one = r[j];
      for (int64_t i = start[j]; i < start[j + 1]; i++) one = c[i] * x[t[i]] + one;
      a[j] = one;
    }
  };
  // Pieces of whole groups of four products, the last one taking the
  // products after the groups.
  sharepieces(0, n, piece, sum);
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
