/*
 * Picks the multiplier k for a price bound and evaluates the bound there. leastbound turns the
 * uncapped techniques into a range for k, bestk searches it by slope over the capped ones, and
 * leastbound then sums the result rounded up. A less than ideal k would loosen the bound without
 * making it false, so bestk can use plain arithmetic.
 */
#include "pdhg/bestk.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "pdhg/boundedsum.h"

namespace ostrel {

double bestk(const std::vector<techniqueterms>& terms, double stockvalue, double lo, double hi) {
  double slope = stockvalue;
  std::vector<std::pair<double, double>> events;  // breakpoint, rise of the slope
  for (const techniqueterms& t : terms) {
    if (!std::isfinite(t.most) || t.inputs == 0.0) continue;
    const double rise = std::fabs(t.inputs) * t.most;
    const double breakpoint = t.outputs / t.inputs;
    const bool activeatlo = t.outputs - lo * t.inputs > 0.0;
    if (activeatlo) slope -= t.inputs * t.most;
    // Only a term falling from lo, or one idle there that rises later, bends inside the range.
    // With S = 1, O = 6, I = 2 and most = 3 the slope starts at 1 - 6 = -5 and reaches 1 at 6 / 2,
    // so k is 3.
    if (breakpoint > lo && breakpoint < hi && (t.inputs > 0.0) == activeatlo) {
      events.push_back({breakpoint, rise});
    }
  }
  if (slope > 0.0) return lo;
  std::sort(events.begin(), events.end());
  for (const auto& [k, rise] : events) {
    slope += rise;
    if (slope > 0.0) return k;
  }
  return std::isfinite(hi) ? hi : lo;
}

double leastbound(const std::vector<techniqueterms>& terms, double base, double stockvalue, double& k) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  double lo = 0.0, hi = kInfinity;
  for (const techniqueterms& tt : terms) {
    if (std::isfinite(tt.most)) continue;
    // Uncapped: k alone must cover it, O <= k I.
    if (tt.outputs > 0.0) {
      if (!(tt.inputs > 0.0)) return kInfinity;
      lo = std::max(lo, divideup(tt.outputs, tt.inputs));
    } else if (tt.inputs < 0.0) {
      // Dividing by a negative input turns the inequality round: O = -6 and I = -2 allow k up to
      // 3.
      hi = std::min(hi, rounddown(tt.outputs / tt.inputs));
    }
  }
  if (lo > hi) return kInfinity;
  k = bestk(terms, stockvalue, lo, hi);
  double total = addup(base, multiplyup(k, stockvalue));
  for (const techniqueterms& tt : terms) {
    if (!std::isfinite(tt.most)) continue;
    const double excess = addup(tt.outputs, -multiplydown(k, tt.inputs));
    if (excess > 0.0) total = addup(total, multiplyup(excess, tt.most));
  }
  return total;
}

}  // namespace ostrel
