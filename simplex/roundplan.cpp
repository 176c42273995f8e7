/*
 * Turns a double-precision plan into single-precision intensities that overdraw no stock, and
 * measures the level they reach. roundplan rounds down, sums the rows through activities, and
 * scales or stops techniques until a round finds no stock row overdrawn; planlevel takes the least
 * output over target. Both need the target rows to come first, with rowbound holding targets there
 * and stocks after.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "simplex/planninglp.h"

namespace ostrel {

// The cast rounds to nearest and can land above x, so one step towards 0 brings it back under, for
// x not below 0: 0.1 casts to about 0.100000001 and becomes about 0.099999994.
float floatdown(double x) {
  float f = static_cast<float>(x);
  if (static_cast<double>(f) > x) f = std::nextafter(f, 0.0f);
  return f;
}

namespace {

// Each row's activity at `intensities`, summed in double over the
// techniques upwards.
std::vector<double> activities(const planninglp& lp, const array1<float>& intensities) {
  std::vector<double> activity(static_cast<size_t>(lp.rows()), 0.0);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = intensities[t];
    if (x == 0.0) continue;
    const size_t c = static_cast<size_t>(t - 1);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      activity[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += lp.value[static_cast<size_t>(e)] * x;
    }
  }
  return activity;
}

constexpr int kRounds = 8;

}  // namespace

bool roundplan(const planninglp& lp, const std::vector<double>& plan, array1<float>& intensities) {
  intensities = array1<float>("intensities", 1, lp.techniques);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = plan[static_cast<size_t>(t - 1)];
    // A NaN fails the comparison and becomes 0 too.
    intensities[t] = x > 0.0 ? floatdown(x) : 0.0f;
  }
  for (int round = 0; round < kRounds; round++) {
    const std::vector<double> activity = activities(lp, intensities);
    double scale = 1.0;
    std::vector<char> stop(static_cast<size_t>(lp.rows()), 0);
    bool overdrawn = false;
    for (int64_t r = lp.targetrows; r < lp.rows(); r++) {
      const double used = activity[static_cast<size_t>(r)];
      const double stock = lp.rowbound[static_cast<size_t>(r)];
      if (!(used > stock)) continue;
      overdrawn = true;
      if (stock > 0.0) {
        // The tightest row decides: a stock of 10 with 12.5 used gives 0.8, which wins over
        // another row's 0.9.
        scale = std::fmin(scale, stock / used);
      } else {
        // No scaling reaches a stock of 0: the techniques that draw on it
        // (at the solver's tolerance, by a hair) stop.
        stop[static_cast<size_t>(r)] = 1;
      }
    }
    if (!overdrawn) return true;
    for (int64_t t = 1; t <= lp.techniques; t++) {
      const size_t c = static_cast<size_t>(t - 1);
      bool stopped = false;
      for (int32_t e = lp.start[c]; e < lp.start[c + 1] && !stopped; e++) {
        stopped = stop[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] &&
                  lp.value[static_cast<size_t>(e)] > 0.0;
      }
      intensities[t] = stopped ? 0.0f : floatdown(static_cast<double>(intensities[t]) * scale);
    }
  }
  // The last round's scaling is not summed again, so it counts as a failure.
  return false;
}

double planlevel(const planninglp& lp, const array1<float>& intensities) {
  const std::vector<double> activity = activities(lp, intensities);
  double level = std::numeric_limits<double>::infinity();
  for (int64_t r = 0; r < lp.targetrows; r++) {
    level = std::fmin(level, activity[static_cast<size_t>(r)] / lp.rowbound[static_cast<size_t>(r)]);
  }
  // Without target rows the minimum would stay infinite.
  return lp.targetrows == 0 ? 0.0 : level;
}

}  // namespace ostrel
