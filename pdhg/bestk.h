// The choice of k in the bounds from prices, and the bound it gives: the
// k >= 0 at which
//
//   k S + sum over techniques of max(0, O_t - k I_t) most_t
//
// is least (see pdhg.h).
#ifndef OSTREL_PDHG_BESTK_H_
#define OSTREL_PDHG_BESTK_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel {

// Price `r` of `prices` as the bounds take it: one below 0 (or not a
// number) counts as 0.
inline double priceof(const std::vector<float>& prices, int64_t r) {
  const float p = prices[static_cast<size_t>(r)];
  return p > 0.0f ? static_cast<double>(p) : 0.0;
}

// What the bound needs of one technique: its outputs at the weights
// (rounded up), its inputs at the prices (rounded down), and the most it
// can run within the stocks (rounded up; infinite when no stock caps it).
struct techniqueterms {
  double outputs, inputs, most;
};

// The k in [lo, hi] at which k S + sum max(0, O - k I) most is least, over
// the capped techniques (the function is convex and piecewise linear, its
// slope rising by |I| most at each breakpoint O / I); of a flat stretch,
// its highest k, so that the prices carry the bound.  Only the choice: the
// caller forms the bound, rounded outwards.
double bestk(const std::vector<techniqueterms>& terms, double stockvalue, double lo, double hi);

// base + k S + sum over the capped techniques of max(0, O - k I) most at
// bestk's k, which it stores in `k`, every step rounded up; k is held to
// those at which every uncapped technique has O <= k I, and +infinity is
// returned when there is none.
double leastbound(const std::vector<techniqueterms>& terms, double base, double stockvalue, double& k);

}  // namespace ostrel

#endif  // OSTREL_PDHG_BESTK_H_
