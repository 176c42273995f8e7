// The choice of k in the bounds from prices: the k >= 0 at which
//
//   k S + sum over techniques of max(0, O_t - k I_t) most_t
//
// is least (see pdhg.h).
#ifndef OSTREL_PDHG_BESTK_H_
#define OSTREL_PDHG_BESTK_H_

#include <vector>

namespace ostrel {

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

}  // namespace ostrel

#endif  // OSTREL_PDHG_BESTK_H_
