// The best plan the stocks allow: the planning problem solved as a linear
// program by the simplex method (COIN-OR Clp), and certified against the
// tables as read before anything of it is reported.
//
// The linear program, in the units of the tables:
//
//   maximise L
//   for every product j with a target above 0:
//       sum over techniques t of out[t][j] x_t  -  target_j L  >=  0
//   for every product j that some technique has an input of:
//       sum over techniques t of in[t][j] x_t                  <=  stock_j
//   x_t >= 0, L >= 0
//
// L* is its optimum, the highest level (output / target of the least
// delivered product with a target) that any plan within the stocks reaches.
// Phase 2 then keeps every target product at level L* and maximises the sum
// of output / target over the products with a target, so that stock the
// level does not need still makes something.
//
// Under the net balance what one technique makes can be used by another
// within the plan, and every product j has one row instead:
//
//   maximise L
//   for every product j:
//       sum over t of (out[t][j] - in[t][j]) x_t  -  target_j L  >=  -stock_j
//   x_t >= 0, L >= 0
//
// Its dual has one price per product: every technique's outputs are worth
// at most its inputs, the targets are worth at least 1, and the stocks are
// worth L*.  Phase 2 keeps every balance row at level L* and maximises the
// sum over the target products of net output / target.
#ifndef OSTREL_SIMPLEX_SIMPLEX_H_
#define OSTREL_SIMPLEX_SIMPLEX_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "model/model.h"

namespace ostrel {

// Where the plan's inputs come from: the stocks alone (the planning problem
// as the method sees it), or also what the plan's own techniques make.
enum class lpbalance { stocks, net };

// The relative tolerance of the certificate: every row, every technique's
// dual row and the two objectives are checked to this share of the sizes
// of the terms they sum.
constexpr double kCertificateTolerance = 1e-9;
// The plan as printed (single-precision intensities) must reach the
// certified optimum within this share of it.
constexpr double kPrintedPlanTolerance = 1e-6;
// Under the net balance the printed plan keeps every balance row to this
// share of the row's terms: a row whose product is made and used by the
// plan and has no stock may fall short by the rounding of the intensities
// to single precision.
constexpr double kPrintedRowTolerance = 1e-7;

// Phase 2's iteration limit is phase 1's iterations, and at least this.
constexpr int64_t kPhase2Iterations = 1000;

// Why there is no certified optimum.  The kinds before `uncertified` are
// models the linear program cannot take.
struct lpfailure {
  enum class kind {
    none,
    notfinite,      // a coefficient, target or stock is not finite (`where`, `technique`, `product`)
    notarget,       // no product has a target above 0: nothing bounds the level
    freetechnique,  // `technique` makes target product `product` using no stock
    negativestock,  // the stock of `product` is below 0 and no technique gives any back
                    // (net balance: no technique makes more of it than it uses)
    unbounded,      // net balance: `techniques` together make more of every product than
                    // they use, and more of target product `product`
    uncertified,    // no attempt of the solver passed the certificate; `detail` says why
  };
  enum class cell { input, output, target, stock };

  kind what = kind::none;
  cell where = cell::input;  // notfinite: which cell
  int64_t technique = 0;     // notfinite (input, output), freetechnique: 1..T
  std::vector<int64_t> techniques;  // unbounded: 1..T, upwards
  int64_t product = -1;      // the product concerned, 0..K
  float value = 0.0f;        // notfinite: the value
  std::string detail;        // uncertified: what failed in the last attempt

  bool ok() const { return what == kind::none; }
  // A model the linear program cannot take, as against a solver that failed.
  bool invalidmodel() const { return what != kind::none && what != kind::uncertified; }
};

// A certified optimum and the plan reported with it.
struct lpoptimum {
  double level = 0.0;   // L*, certified
  double phase2 = 0.0;  // what phase 2 maximised: the plan's sum of output / target
  // The plan in double precision, technique t at index t - 1.
  std::vector<double> plan;
  // The plan as reported, [1..T]: single precision, rounded and, where need
  // be, scaled down so that, summed in double from the tables, it never uses
  // more of a stock than there is.
  array1<float> intensities;
  // The stock price of every product [0..K] from phase 1: how much L* rises
  // per extra unit of its stock; 0 where the stock does not bind or nothing
  // uses it.  Under the net balance every product's price.
  array1<float> valuations;
  double printedlevel = 0.0;  // the level `intensities` reach, summed in double
  int64_t iterations = 0;     // simplex iterations, both phases, every attempt
  std::string how;            // the attempt that was certified, in words
  // Phase 2 reached its iteration limit (see lpsettings): the plan holds
  // L* and is the best that phase 2 had found by then (phase 1's when it
  // had none), and `phase2` is that plan's sum, not the most there is.
  bool phase2stopped = false;
  int64_t phase2limit = 0;    // phase 2's iteration limit; 0 when it has none
  // Under the net balance phase 2 also stops past a limit of work (see
  // simplex/meterwork.h): as much as phase 1 did.  The work it did, and
  // that limit (0 when it has none).  A stop at either limit sets
  // phase2stopped.
  int64_t phase2work = 0;
  int64_t phase2worklimit = 0;
};

// A candidate answer as the certificate sees it: the level, a plan
// (technique t at index t - 1) and the phase-1 duals, per row of the
// program: one per target product and one per stock, in product order.
// Under the net balance `targetduals` holds the price of every balance row
// and `stockprices` is empty.
struct lpcandidate {
  double level = 0.0;
  std::vector<double> plan;
  std::vector<double> targetduals;  // >= 0 at an optimum
  std::vector<double> stockprices;  // >= 0 at an optimum
};

struct lpsettings {
  lpbalance balance = lpbalance::stocks;  // which program is solved
  bool phase2 = true;  // false: only L*, its plan and its duals
  // For tests: phase 2 always by the primal simplex from phase 1's basis,
  // never by the dual simplex from the columns' bounds.
  bool phase2primal = false;
  // Phase 2 stops after as many iterations as phase 1 took, and not before
  // kPhase2Iterations; above 0, after this many instead (for tests).
  int64_t phase2limit = 0;
  // Under the net balance phase 2 also stops once it has done as much work
  // as phase 1 (see simplex/meterwork.h); above 0, past this much instead
  // (for tests).
  int64_t phase2work = 0;
  // For tests: alters every candidate before it is certified.
  std::function<void(lpcandidate&)> tamper;
};

// The refusals of solveplanninglp alone, in its order, without solving:
// a failure of kind none when the linear program can take the model.
// REQUIRES: targets and resources have K + 1 entries each.
lpfailure refuseplanninglp(const model& techniques, const array1<float>& targets,
                           const array1<float>& resources, lpbalance balance = lpbalance::stocks);

// Solves and certifies the planning program of the model (inputs stored
// negated), the targets and the stocks, all as read.  Returns a failure of kind none and fills
// `optimum`, or says why there is none; `optimum` is then unspecified.
// Models are refused, in this order: a cell that is not finite (targets,
// then stocks, then techniques upwards, inputs before outputs), no target
// above 0, a technique that uses no stock and makes a target product, a
// stock below 0 that nothing gives back.  Under the net balance
// (settings.balance), a model whose level is unbounded is refused too.
// REQUIRES: targets and resources have K + 1 entries each.
// Throws notenoughmemory (or std::bad_alloc) when the program does not fit.
lpfailure solveplanninglp(const model& techniques, const array1<float>& targets,
                          const array1<float>& resources, const lpsettings& settings,
                          lpoptimum& optimum);

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_SIMPLEX_H_
