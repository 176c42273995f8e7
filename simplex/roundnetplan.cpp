#include <cmath>
#include <limits>
#include <vector>

#include "simplex/planninglp.h"

namespace ostrel {

namespace {

// Each balance row at `intensities`, summed in double over the techniques
// upwards: net output, and the size of its terms.
struct rowsums {
  std::vector<double> net, size;
};

rowsums sums(const planninglp& lp, const array1<float>& intensities) {
  rowsums s;
  s.net.assign(static_cast<size_t>(lp.rows()), 0.0);
  s.size.assign(static_cast<size_t>(lp.rows()), 0.0);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = intensities[t];
    if (x == 0.0) continue;
    const size_t c = static_cast<size_t>(t - 1);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const double term = lp.entry(static_cast<size_t>(e)) * x;
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      s.net[r] += term;
      s.size[r] += std::fabs(term);
    }
  }
  return s;
}

constexpr int kRounds = 8;

// The most the plan is scaled down by to keep a row with a stock: where
// the stock is small beside what the plan makes and uses of the product,
// mending the rounding would cost more of the level than it is worth, and
// the row keeps within the rounding like a row without a stock.
constexpr double kScaleShare = 1e-7;

// What rounding the intensities may cost a row: rounding to the nearest
// float moves each term by at most 2^-24 of it, a round of scaling down
// (rounded towards 0) a maker's term by at most 2^-23 more; 2^-22 of the
// row's terms bounds both with room for the double sums.
constexpr double kRoundingShare = 0x1p-22;

}  // namespace

// Under the net balance a row can fall short two ways once the plan is in
// single precision: a row with a stock (labour, imports) because its users
// were rounded up, which scaling the plan down mends, as for the stock
// model: scaling by s leaves s x (net output) + stock, and a stock above 0
// gains (1 - s) x stock; and a row of a product that the plan makes and
// uses and that has no stock (or a stock small beside those flows, see
// kScaleShare), which no scaling mends cheaply: it keeps within the
// rounding, at most 2^-24 of its terms per term, as kPrintedRowTolerance
// allows.  A target row misses level x target by at most that rounding
// too, kRoundingShare of its terms, with kPrintedPlanTolerance of the
// level for the scaling.
bool roundnetplan(const planninglp& lp, const std::vector<double>& plan, double level,
                  array1<float>& intensities) {
  intensities = array1<float>("intensities", 1, lp.techniques);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = plan[static_cast<size_t>(t - 1)];
    intensities[t] = x > 0.0 ? static_cast<float>(x) : 0.0f;
  }
  for (int round = 0; round < kRounds; round++) {
    const rowsums s = sums(lp, intensities);
    double scale = 1.0;
    bool within = true;
    for (size_t r = 0; r < s.net.size(); r++) {
      const double stock = lp.rowbound[r];
      const double left = s.net[r] + stock;
      if (!(left < 0.0)) continue;
      // Scaled by `needed`, the row holds needed x net + stock >= 0.
      const double needed = stock / -s.net[r];
      if (stock > 0.0 && needed >= 1.0 - kScaleShare) {
        scale = std::fmin(scale, needed);
        within = false;
      } else if (left < -kPrintedRowTolerance * (s.size[r] + std::fabs(stock))) {
        return false;
      }
    }
    if (within) {
      for (size_t r = 0; r < s.net.size(); r++) {
        const double wanted = lp.rowtarget[r] * level;
        if (s.net[r] + lp.rowbound[r] <
            wanted * (1.0 - kPrintedPlanTolerance) - kRoundingShare * s.size[r]) {
          return false;
        }
      }
      return true;
    }
    for (int64_t t = 1; t <= lp.techniques; t++) {
      intensities[t] = floatdown(static_cast<double>(intensities[t]) * scale);
    }
  }
  return false;
}

double netplanlevel(const planninglp& lp, const array1<float>& intensities) {
  const rowsums s = sums(lp, intensities);
  double level = std::numeric_limits<double>::infinity();
  bool any = false;
  for (size_t r = 0; r < s.net.size(); r++) {
    if (!(lp.rowtarget[r] > 0.0)) continue;
    level = std::fmin(level, (s.net[r] + lp.rowbound[r]) / lp.rowtarget[r]);
    any = true;
  }
  return any ? level : 0.0;
}

}  // namespace ostrel
