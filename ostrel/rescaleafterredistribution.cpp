// Scaling the plan to the stocks right after a redistribution, summing only
// the products that can be the scarcest.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// What one rounding errs by at most: this share of a normal result, this
// much for a subnormal one.
constexpr double kUnitRoundoff = 0x1p-24;
constexpr double kSubnormalError = 0x1p-150;
// The bound below holds while 2 (m + 2 R + 2) u stays below 0.01.
constexpr int64_t kMostTermsAndRaises = 80000;
// Two ratios closer than this, relatively, are too close to tell apart.
constexpr double kRatioMargin = 1e-6;
// A product is told apart only when its stock is at least this, so that its
// ratio is a quotient of normal floats, and when the least use it may have
// is above this share of its stock, so that the ratios below, formed in
// double, are far more precise than kRatioMargin.
constexpr double kLeastStock = 0x1p-100;
constexpr double kLeastUse = 1e-6;

}  // namespace

bool runstate::availabilityisbounded() const {
  if (!availabilitynotnegative || !index.negativeinputs || !index.finiteinputs) return false;
  // Finite and 0 or above: not NaN, and at most the largest float.
  const float* x = intensities.data();
  const float* r = resources.data();
  return everyrange(0, std::max(intensities.size(), resources.size()),
                    [&](int64_t from, int64_t to) {
                      bool bounded = true;
                      for (int64_t t = from; t < std::min(to, intensities.size()); t++) {
                        bounded &= x[t] >= 0.0f && x[t] <= kLargestFloat;
                      }
                      for (int64_t j = from; j < std::min(to, resources.size()); j++) {
                        bounded &= std::fabs(r[j]) <= kLargestFloat;
                      }
                      return bounded;
                    });
}

// rescaleall's factor is the least of the ratios r / (r - a) of stock to
// use, a being each product's availability summed at the intensities x the
// redistribution left.  Its raises kept an availability b up to date that
// differs from a only by roundings.  Each of the m terms of a sum, each of
// the R raises that reach the product (those of its users: a raise of a
// technique that does not use it leaves both its terms and b as they are)
// and each addition to an intensity errs by at most u = 2^-24
// of its magnitude (and 2^-150 when subnormal); with every input a use and
// finite, every stock finite, every intensity finite and 0 or above and no
// availability below 0 (availabilityisbounded, when the redistribution
// summed), every magnitude is bounded by r + S, where S = r - (exact a) is
// the real use, and all of them together give
//   |a - b| <= 4 (m + R + 2) u (r + S) + 4 (m + R + 2) 2^-150,
// and S <= 1.03 r once 2 (m + 2 R + 2) u <= 0.01.  So a lies within
// b +- e, e = 12 (m + R + 2) u r + (m + R + 2) 2^-148.  Float ratios err by
// at most two roundings, far within kRatioMargin: a product whose least
// possible ratio is above the greatest possible ratio of another by more
// than that cannot be the scarcest, nor have a ratio of 0.  The others, and
// every product that is not certain (a small stock, a b below 0, an
// interval reaching near its stock), are summed exactly over their
// columns, techniques upwards as getavailability sums, and the least of
// their ratios, scanned as rescaleall scans, is the factor, its zero signed
// alike.
void runstate::rescaleafterredistribution() {
  const int64_t n = K() + 1;
  const redistributionrecord record = lastredistribution;
  lastredistribution = {};
  const int64_t raises = record.raises;
  auto rescaleallentries = [this] {
    rescaledentries = index.inputcoefficients.size();
    rescaleall();
  };
  if (plainforms || !record.bounded || availability.lo() != 0 || availability.size() != n ||
      resources.lo() != 0 || resources.size() != n) {
    return rescaleallentries();
  }
  const auto x = intensities.unchecked<1>();
  const bool finite = everyrange(1, T() + 1, [&](int64_t from, int64_t to) {
    bool all = true;
    for (int64_t t = from; t < to; t++) all = all && std::isfinite(x[t]);
    return all;
  });
  if (!finite) return rescaleallentries();
  const auto a = availability.unchecked<0>();
  const auto r = resources.unchecked<0>();
  const auto start = index.columnstart.unchecked<0>();
  const auto technique = index.columntechniques.unchecked<0>();
  const auto coefficient = index.columncoefficients.unchecked<0>();
  const auto inputs = userinputs.unchecked<0>();
  // The raises that can have reached product j's availability: every raise,
  // or, when every raise was of a user of the product handed out, at most
  // as many as j's users have inputs (each user is raised at most once for
  // each product it uses, and only the raises of j's users change j's
  // terms or its availability).
  auto raisesof = [&](int64_t j) {
    return record.usersonly && inputs[j] < raises ? inputs[j] : raises;
  };
  if (!record.usersonly) {
    int64_t mostterms = 0;
    for (int64_t j = 0; j < n; j++) {
      if (start[j + 1] - start[j] > mostterms) mostterms = start[j + 1] - start[j];
    }
    if (mostterms + 2 * raises + 2 > kMostTermsAndRaises) return rescaleallentries();
  }

  // The least ratio each product told apart can have (-1 for the others),
  // and the least of the greatest ratios they can have.  A product whose
  // terms and raises are too many for the bound is not told apart.
  // Each greatest ratio is finite and above 0, so the least of them is the
  // same whichever way the products are split among the threads.
  const auto lowest = leastratios.unchecked<0>();
  std::vector<double> leasts(static_cast<size_t>(parts()), HUGE_VAL);
  shareranges(0, n, [&](int64_t from, int64_t to, int p) {
    double least = HUGE_VAL;
    for (int64_t j = from; j < to; j++) {
      const int64_t terms = start[j + 1] - start[j], reached = raisesof(j);
      const double count = static_cast<double>(terms + reached + 2);
      const double stock = r[j], b = a[j];
      const double e = 12.0 * count * kUnitRoundoff * stock + 4.0 * count * kSubnormalError;
      lowest[j] = -1.0;
      if (terms + 2 * reached + 2 > kMostTermsAndRaises) continue;
      if (!(stock >= kLeastStock && b >= 0.0 && stock - (b + e) > kLeastUse * stock)) continue;
      lowest[j] = stock / (stock - (b - e));
      const double highest = stock / (stock - (b + e));
      if (highest < least) least = highest;
    }
    leasts[static_cast<size_t>(p)] = least;
  });
  double least = HUGE_VAL;
  for (double l : leasts) {
    if (l < least) least = l;
  }

  // Scanned downwards with a strict test, as rescaleall scans, past the
  // products whose least ratio is above that.
  float factor = kLargestFloat;
  rescaledentries = 0;
  const double above = least * (1.0 + kRatioMargin);
  for (int64_t j = n - 1; j >= 0; j--) {
    if (lowest[j] > above) continue;
    float sum = r[j];
    for (int64_t i = start[j]; i < start[j + 1]; i++) sum = coefficient[i] * x[technique[i]] + sum;
    rescaledentries += start[j + 1] - start[j];
    a[j] = sum;
    const float usage = r[j] - a[j];
    const float ratio = r[j] / usage;
    if (ratio < factor) factor = ratio;
  }
  shareranges(1, T() + 1, [&](int64_t from, int64_t to, int) {
    for (int64_t t = from; t < to; t++) x[t] = x[t] * factor;
  });
}

}  // namespace ostrel
