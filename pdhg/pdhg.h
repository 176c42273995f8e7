// The first-order optimiser of the stock model, and the bounds that prove how
// far a plan is from the best the stocks allow.
//
// Upper bound from prices.  Take weights w_r >= 0 on the target rows and
// prices p_r >= 0 on the stock rows of the planning program.  For any plan x
// within the stocks that reaches level L, summing the target rows with
// weights w and the stock rows with prices p gives
//
//   L (sum_r target_r w_r)  <=  sum_t x_t O_t,   O_t = outputs of t at w
//   sum_t x_t I_t           <=  sum_r stock_r p_r,  I_t = inputs of t at p
//
// and for any k >= 0, since x_t O_t = x_t (O_t - k I_t) + k x_t I_t,
//
//   L (sum_r target_r w_r)  <=  k (sum_r stock_r p_r)
//                               + sum_t max(0, O_t - k I_t) most_t
//
// where most_t is the most technique t can run: the least stock_r / in_rt
// over the stocks it uses that no technique gives back.  An uncapped
// technique needs O_t <= k I_t.  With k at least every ratio O_t / I_t the
// sum vanishes: L <= k (sum stock_r p_r) / (sum target_r w_r), the bound of
// the ratio (the factor max(1, ...) is not needed: any such k serves, below
// 1 too).  The sum takes up duals that are nearly but not quite feasible,
// as a first-order method's are, and proves a level of 0 by weighting a
// product that only techniques capped at 0 make.  The k used is the one
// that makes the bound least (it is convex and piecewise linear in k).
//
// The prices are floats, so every product of a coefficient and a price is
// exact in double; each sum is then widened by its worst rounding error,
// (n + 2) 2^-52 of the sum of its terms' absolute values, and every later
// step rounded outwards by one ulp, so that the bound is above the exact
// one.
//
// Lower bound from a plan: the level of single-precision intensities that,
// summed in double from the tables, keep within every stock (roundplan's
// rule), rounded down the same way.
#ifndef OSTREL_PDHG_PDHG_H_
#define OSTREL_PDHG_PDHG_H_

#include <cstdint>
#include <vector>

#include "common/checkedarray.h"
#include "pdhg/levelprogram.h"
#include "simplex/planninglp.h"

namespace ostrel {

// An upper bound on L* and the prices that prove it.
struct pricebound {
  double upper = 0.0;  // +infinity when the prices prove nothing
  double k = 0.0;      // the k the bound was formed with
  double weight = 0.0; // sum of target_r w_r, rounded down
};

// The bound that `prices` (one per row of `lp`: weights of the target rows,
// then prices of the stock rows; negatives count as 0) give.
pricebound boundfromprices(const planninglp& lp, const std::vector<float>& prices);

// The least of the bounds that a single target row gives with no prices:
// L <= (sum_t out_rt most_t) / target_r, when every technique that makes
// the product is capped.  It proves a level of 0 where a target product
// can only come from techniques capped at 0, which prices near those of a
// first-order method do not.  `weight` is that row's target; k is 0.
pricebound boundfromcapacities(const planninglp& lp);

// The same bound from one valuation per product [0..K], taken as both the
// weight of its target row and the price of its stock row.
pricebound boundfromvaluations(const planninglp& lp, const array1<float>& valuations);

// The level that `intensities` [1..T] reach, each row's output summed in
// double and rounded down by its worst error: at most the exact level.
double provenlevel(const planninglp& lp, const array1<float>& intensities);

// Turns `x` (one per technique, any signs) into a plan within the stocks:
// negatives to 0; each technique scaled down by the worst overdraft among
// the stocks it uses; then the whole plan scaled up so that the tightest
// stock it uses is used up; then roundplan (each intensity rounded towards
// 0, scaled down while a stock is overdrawn when summed in double).
// Returns false, with every intensity 0, when roundplan finds no such plan.
bool repairplan(const planninglp& lp, const std::vector<double>& x, array1<float>& intensities);

// The stock model as a level program (a target row: outputs against the
// target; a stock row: inputs, negated, against the stock).
levelprogram stocklevelprogram(const planninglp& lp);

struct pdhgrequest {
  double gap = 1e-6;  // stop once (upper - lower) / upper is at most this
  pdhgsettings limits;
};

// The best certified bounds a run found, with the plan and the prices that
// prove them.
struct pdhgoptimum {
  double lower = 0.0;  // the level of `intensities`, proven
  double upper = 0.0;  // from the prices; +infinity when none proved anything
  double gap = 0.0;    // (upper - lower) / upper; 0 when both are 0
  bool reached = false;  // gap <= the requested gap
  array1<float> intensities;  // [1..T]
  // Per product [0..K]: the price of its stock row in the prices of the
  // best bound from prices (boundfromcapacities may prove a better one),
  // scaled so that the targets weigh 1 (what one more unit of
  // the stock adds to the level, as far as the run has converged); 0 for a
  // product with no stock row.
  array1<float> valuations;
  pdhgstats stats;
};

// The relative gap of two bounds.
double relativegap(double lower, double upper);

// Runs the first-order method on `lp` until the certified gap is reached or
// a limit stops it, and fills `optimum` with the best bounds found.
void solvepdhgplan(const planninglp& lp, const pdhgrequest& request, pdhgoptimum& optimum);

}  // namespace ostrel

#endif  // OSTREL_PDHG_PDHG_H_
