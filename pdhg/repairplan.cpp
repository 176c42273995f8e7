#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

// What `plan` uses of each stock row, summed in double.
std::vector<double> stockuse(const planninglp& lp, const std::vector<double>& plan) {
  std::vector<double> used(static_cast<size_t>(lp.rows()), 0.0);
  for (int64_t t = 0; t < lp.techniques; t++) {
    const double xt = plan[static_cast<size_t>(t)];
    if (xt == 0.0) continue;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (!lp.istargetrow(r)) used[static_cast<size_t>(r)] += lp.value[static_cast<size_t>(e)] * xt;
    }
  }
  return used;
}

}  // namespace

bool repairplan(const planninglp& lp, const mainmakers& makers, const std::vector<double>& x,
                double goal, array1<float>& intensities) {
  std::vector<double> plan(static_cast<size_t>(lp.techniques));
  for (int64_t t = 0; t < lp.techniques; t++) plan[static_cast<size_t>(t)] = std::max(0.0, x[static_cast<size_t>(t)]);
  // A target row short of target x goal: the technique that makes the most
  // of it runs more by the shortfall (the most any of its rows asks).  The
  // level is the least row's, so the iterate's small errors, spread over
  // many rows, would otherwise cost it their worst.  What the plan makes
  // and uses is summed in one pass, and what the few techniques that run
  // more use added after.
  std::vector<double> used(static_cast<size_t>(lp.rows()), 0.0);  // made, on target rows
  for (int64_t t = 0; t < lp.techniques; t++) {
    const double xt = plan[static_cast<size_t>(t)];
    if (xt == 0.0) continue;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      used[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += lp.value[static_cast<size_t>(e)] * xt;
    }
  }
  {
    std::vector<double> more(static_cast<size_t>(lp.techniques), 0.0);
    for (int64_t r = 0; r < lp.targetrows; r++) {
      const double short_ = lp.rowbound[static_cast<size_t>(r)] * goal - used[static_cast<size_t>(r)];
      if (short_ > 0.0 && makers.technique[static_cast<size_t>(r)] >= 0) {
        double& m = more[static_cast<size_t>(makers.technique[static_cast<size_t>(r)])];
        m = std::max(m, short_ / makers.amount[static_cast<size_t>(r)]);
      }
    }
    for (int64_t t = 0; t < lp.techniques; t++) {
      const double mt = more[static_cast<size_t>(t)];
      if (mt == 0.0) continue;
      plan[static_cast<size_t>(t)] += mt;
      for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
        used[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += lp.value[static_cast<size_t>(e)] * mt;
      }
    }
  }
  // Each technique scaled down by the worst overdraft among the stocks it
  // uses: no stock is then overdrawn, and each technique keeps at least
  // the share that scaling the whole plan would leave it.
  std::vector<double> share(static_cast<size_t>(lp.rows()), 1.0);
  for (int64_t r = lp.targetrows; r < lp.rows(); r++) {
    const double stock = lp.rowbound[static_cast<size_t>(r)];
    const double u = used[static_cast<size_t>(r)];
    if (u > stock) share[static_cast<size_t>(r)] = stock > 0.0 ? stock / u : 0.0;
  }
  for (int64_t t = 0; t < lp.techniques; t++) {
    double f = 1.0;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (!lp.istargetrow(r) && lp.value[static_cast<size_t>(e)] > 0.0f) f = std::min(f, share[static_cast<size_t>(r)]);
    }
    plan[static_cast<size_t>(t)] *= f;
  }
  // Then the whole plan scaled up until its tightest positive stock is used up.
  used = stockuse(lp, plan);
  double scale = std::numeric_limits<double>::infinity();
  for (int64_t r = lp.targetrows; r < lp.rows(); r++) {
    const double stock = lp.rowbound[static_cast<size_t>(r)];
    const double u = used[static_cast<size_t>(r)];
    if (stock > 0.0 && u > 0.0) scale = std::min(scale, stock / u);
  }
  if (std::isfinite(scale)) {
    for (double& v : plan) v *= scale;
  }
  if (roundplan(lp, plan, intensities)) return true;
  intensities = array1<float>("intensities", 1, lp.techniques);
  for (int64_t t = 1; t <= lp.techniques; t++) intensities[t] = 0.0f;
  return false;
}

}  // namespace ostrel
