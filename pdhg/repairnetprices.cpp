// Lowering the prices of what profitable techniques make, under the net
// balance, before they bound the optimum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

// Rounds of lowering: each a pass over the entries.  The iterate's prices
// are nearly feasible, so what a round leaves its users is small; two
// rounds tighten the bound as far as more do on the economies tried.
constexpr int kRounds = 2;

}  // namespace

std::vector<int32_t> findmainoutputs(const planninglp& lp) {
  std::vector<int32_t> main(static_cast<size_t>(lp.techniques), -1);
  for (int64_t t = 0; t < lp.techniques; t++) {
    double most = 0.0;
    const int32_t first = lp.start[static_cast<size_t>(t)];
    const int32_t end = lp.start[static_cast<size_t>(t) + 1];
    for (int32_t e = first; e < end; e++) {
      const double a = lp.entry(static_cast<size_t>(e));
      if (a > most) {
        most = a;
        main[static_cast<size_t>(t)] = lp.row[static_cast<size_t>(e)];
      }
    }
  }
  return main;
}

void repairnetprices(const planninglp& lp, const std::vector<int32_t>& mainoutput,
                     std::vector<float>& prices) {
  for (float& p : prices) p = p > 0.0f ? p : 0.0f;
  std::vector<float> lowered(prices.size());
  for (int round = 0; round < kRounds; round++) {
    bool any = false;
    lowered = prices;
    for (int64_t t = 0; t < lp.techniques; t++) {
      const int32_t r = mainoutput[static_cast<size_t>(t)];
      if (r < 0) continue;
      double profit = 0.0, made = 0.0;
      const int32_t first = lp.start[static_cast<size_t>(t)];
      const int32_t end = lp.start[static_cast<size_t>(t) + 1];
      for (int32_t e = first; e < end; e++) {
        const int32_t row = lp.row[static_cast<size_t>(e)];
        const double a = lp.entry(static_cast<size_t>(e));
        profit += a * prices[static_cast<size_t>(row)];
        if (row == r) made = a;
      }
      if (!(profit > 0.0)) continue;
      const float p = floatdown(std::max(0.0, prices[static_cast<size_t>(r)] - profit / made));
      if (p < lowered[static_cast<size_t>(r)]) {
        lowered[static_cast<size_t>(r)] = p;
        any = true;
      }
    }
    prices.swap(lowered);
    if (!any) break;
  }
}

}  // namespace ostrel
