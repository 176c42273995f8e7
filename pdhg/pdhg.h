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
//
// Under the net balance every product has one row, net output + stock >=
// target L, with N_rt = out_rt - in_rt.  For prices y_r >= 0 weighting the
// targets to W = sum_r target_r y_r > 0, summing the rows gives, for any
// plan x >= 0 at level L >= 0,
//
//   L W  <=  sum_r stock_r y_r + sum_t x_t g_t,   g_t = sum_r N_rt y_r,
//
// g_t being technique t's profit at the prices.  At prices where no
// technique profits the last sum is at most 0 and L <= (stock value) / W.
// Otherwise x_t must be bounded: a capping row (stock >= 0, and no
// technique makes more of it than it uses: labour, imports) gives
// sum_t (in_rt - out_rt) x_t <= stock_r - target_r L <= stock_r, so
// x_t <= most_t, the least stock_r / (in_rt - out_rt) over the capping
// rows t uses.  Raising the capping rows' prices by a factor 1 + k (k >= 0;
// the targets' weight only grows, and L >= 0) lowers every profit by k C_t,
// C_t the value of t's net use of the capping rows, and gives
//
//   L W  <=  (stock value) + k (capping rows' stock value)
//            + sum_t max(0, g_t - k C_t) most_t,
//
// an uncapped technique needing g_t <= k C_t (so g_t <= 0: it uses no
// capping row).  It is the stock model's bound with profits for outputs
// and capping use for inputs, and bestk picks k the same way.  It holds
// for any prices; poor ones only make it loose (infinite when an uncapped
// technique profits).  Sums and products are bounded as above.
//
// Lower bound under the net balance: single-precision intensities kept
// within every balance row as roundnetplan keeps the simplex's plan, their
// level the least (net output + stock) / target, summed with its rounding
// bounded and rounded down.
#ifndef OSTREL_PDHG_PDHG_H_
#define OSTREL_PDHG_PDHG_H_

#include <cstdint>
#include <functional>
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

// The most each technique of `lp` (counted from 0) can run within the
// stocks, as the bound from prices takes it (rounded up; infinite when no
// stock caps it).  It depends on the program alone: a run that forms many
// bounds finds it once and passes it to the form below, which REQUIRES
// that `most` is mostoftechniques(lp).
std::vector<double> mostoftechniques(const planninglp& lp);
pricebound boundfromprices(const planninglp& lp, const std::vector<float>& prices,
                           const std::vector<double>& most);

// Under the net balance (lp.net): the bound that `prices` (one per balance
// row; negatives count as 0) give, k being the capping rows' raise.
pricebound boundfromnetprices(const planninglp& lp, const std::vector<float>& prices);

// What that bound takes from the program alone: which balance rows cap,
// and per technique the most it can run and the terms of its profit and
// of its capping use that are not 0, each a coefficient (an output
// positive, an input negative) with its row, in the order the bound adds
// them.  A run that forms many bounds finds it once and passes it to the
// form below, which REQUIRES that `terms` is findnetboundterms(lp) and
// gives the same bound, bit for bit.
struct netboundterms {
  struct term {
    int32_t row;
    float coefficient;
  };
  std::vector<char> caps;               // per balance row
  std::vector<double> most;             // per technique
  std::vector<int32_t> profitstart;     // technique t's are profit[profitstart[t]..profitstart[t+1]-1]
  std::vector<term> profit;
  std::vector<int32_t> cappedstart;     // likewise into `capped`
  std::vector<term> capped;
  std::vector<int32_t> cappedentries;   // per technique: its entries in capping rows
};
netboundterms findnetboundterms(const planninglp& lp);
pricebound boundfromnetprices(const planninglp& lp, const std::vector<float>& prices,
                              const netboundterms& terms);

// Per technique of `lp` (net balance): the balance row of its largest
// net output, -1 when it makes nothing net.
std::vector<int32_t> findmainoutputs(const planninglp& lp);

// Under the net balance: lowers `prices` (one per balance row; negatives
// to 0) so that fewer techniques profit at them.  Two rounds: in each,
// every technique that profits lowers the price of its main output until
// it would not (to a float, not below 0), a row taking the lowest any of
// its makers asks; a lower price raises its users' profits, hence the
// rounds.  Any prices give a valid bound: this only makes it tighter.
void repairnetprices(const planninglp& lp, const std::vector<int32_t>& mainoutput,
                     std::vector<float>& prices);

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

// Per row that a repair makes up (the target rows; under the net balance
// every row): its main maker, the technique with the largest entry in it
// (the first of equals), and that entry; -1 and 0 when no entry is above 0.
// It depends on the program alone, so a run finds it once.
struct mainmakers {
  std::vector<int64_t> technique;
  std::vector<double> amount;
};
mainmakers findmainmakers(const planninglp& lp);

// Turns `x` (one per technique, any signs) into a plan within the stocks:
// negatives to 0; a target row short of target x `goal` (the iterate's
// level) made up by its main maker; each technique scaled down by the
// worst overdraft among the stocks it uses; then the whole plan scaled up
// so that the tightest stock it uses is used up; then roundplan (each
// intensity rounded towards 0, scaled down while a stock is overdrawn when
// summed in double).
// Returns false, with every intensity 0, when roundplan finds no such plan.
bool repairplan(const planninglp& lp, const mainmakers& makers, const std::vector<double>& x,
                double goal, array1<float>& intensities);

// Under the net balance: turns `x` into a plan within every balance row:
// negatives to 0; a row short of net output + stock >= target x `goal`
// made up by its main maker, a few rounds, as a shortfall spreads to the
// maker's inputs; the whole plan scaled (down or up) until its tightest
// row with a stock is used up; then roundnetplan.  Returns false, with
// every intensity 0, when roundnetplan finds no such plan.
bool repairnetplan(const planninglp& lp, const mainmakers& makers, const std::vector<double>& x,
                   double goal, array1<float>& intensities);

// Under the net balance: the level `intensities` [1..T] reach, each row
// summed in double and rounded down by its worst error.
double provennetlevel(const planninglp& lp, const array1<float>& intensities);

// The stock model as a level program (a target row: outputs against the
// target; a stock row: inputs, negated, against the stock).
levelprogram stocklevelprogram(const planninglp& lp);

// The net balance as a level program: outputs less inputs (to the nearest
// float) against the targets and stocks of the balance rows.
levelprogram netlevelprogram(const planninglp& lp);

// The state of a run at one of its checks: the certified bounds so far and
// how far the iterate itself is from optimal (see leveliterate).
struct pdhgprogress {
  int64_t iterations = 0;
  double seconds = 0.0;  // since the run started, the program's set-up included
  double lower = 0.0, upper = 0.0;
  double level = 0.0;    // the iterate's L, before any repair
  double primalresidual = 0.0, dualresidual = 0.0, objectivegap = 0.0;
  double checkseconds = 0.0;  // spent in the checks so far (bounds and repairs)
};

struct pdhgrequest {
  double gap = 1e-6;  // stop once (upper - lower) / upper is at most this
  pdhgsettings limits;
  // Called at every check when set (benchmarks trace a run with it).
  std::function<void(const pdhgprogress&)> progress;
};

// The best certified bounds a run found, with the plan and the prices that
// prove them.
struct pdhgoptimum {
  double lower = 0.0;  // the level of `intensities`, proven
  double upper = 0.0;  // from the prices; +infinity when none proved anything
  double gap = 0.0;    // (upper - lower) / upper; 0 when both are 0
  bool reached = false;  // gap <= the requested gap
  array1<float> intensities;  // [1..T]
  // Per product [0..K]: the price of its stock row (under the net balance
  // its balance row) in the prices of the
  // best bound from prices (boundfromcapacities may prove a better one),
  // scaled so that the targets weigh 1 (what one more unit of
  // the stock adds to the level, as far as the run has converged); 0 for a
  // product with no stock row.
  array1<float> valuations;
  pdhgstats stats;
};

// The relative gap of two bounds.
double relativegap(double lower, double upper);

// Runs the first-order method on `lp` (the stock model or the net balance)
// until the certified gap is reached or a limit stops it, and fills
// `optimum` with the best bounds found.
void solvepdhgplan(const planninglp& lp, const pdhgrequest& request, pdhgoptimum& optimum);

}  // namespace ostrel

#endif  // OSTREL_PDHG_PDHG_H_
