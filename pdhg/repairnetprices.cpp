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

// Rounds of lowering: the first a pass over the entries, the next over the
// techniques that use a price it lowered.  The iterate's prices are nearly
// feasible, so what a round leaves its users is small; two rounds tighten
// the bound as far as more do on the economies tried.
constexpr int kRounds = 2;

// Whether any of the entries first..end-1 lies in a row marked in `rows`.
bool anyof(const planninglp& lp, const std::vector<char>& rows, int32_t first, int32_t end) {
  char any = 0;
  for (int32_t e = first; e < end; e++) any |= rows[static_cast<size_t>(lp.row[static_cast<size_t>(e)])];
  return any != 0;
}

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

// A technique none of whose rows' prices a round lowered has the profit it
// had in that round: it asked no lower price of its main output then (the
// price would have moved) and asks none now, so the next round skips it.
void repairnetprices(const planninglp& lp, const std::vector<int32_t>& mainoutput,
                     std::vector<float>& prices) {
  for (float& p : prices) p = p > 0.0f ? p : 0.0f;
  std::vector<float> lowered(prices.size());
  std::vector<char> changed(prices.size());  // per row: lowered by the last round
  for (int round = 0; round < kRounds; round++) {
    bool any = false;
    lowered = prices;
    for (int64_t t = 0; t < lp.techniques; t++) {
      const int32_t r = mainoutput[static_cast<size_t>(t)];
      if (r < 0) continue;
      const int32_t first = lp.start[static_cast<size_t>(t)];
      const int32_t end = lp.start[static_cast<size_t>(t) + 1];
      if (round > 0 && !anyof(lp, changed, first, end)) continue;
      double profit = 0.0, made = 0.0;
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
    if (!any) break;
    for (size_t r = 0; r < prices.size(); r++) changed[r] = lowered[r] != prices[r];
    prices.swap(lowered);
  }
}

}  // namespace ostrel
