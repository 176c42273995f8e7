#include "pdhg/bestk.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

}  // namespace ostrel
