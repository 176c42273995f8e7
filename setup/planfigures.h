// What a plan achieves, in the units the tables are written in: how much of
// every product it makes and uses, and how far it meets each target.
#ifndef OSTREL_SETUP_PLANFIGURES_H_
#define OSTREL_SETUP_PLANFIGURES_H_

#include <cstdint>
#include <vector>

#include "common/checkedarray.h"
#include "setup/planningproblem.h"

namespace ostrel {

// One non-zero coefficient of the technique table.
struct coefficient {
  int32_t technique;  // 1..T
  int32_t product;    // 0..K
  float value;        // as read: made, or consumed, per unit of intensity
};

// The technique table's non-zero coefficients and the stocks as read, kept
// before the run: the run rescales the table and the stocks and restores
// them only up to rounding.  Coefficients run techniques upwards, and
// products upwards within each.
struct asreadmodel {
  std::vector<coefficient> outputs;
  std::vector<coefficient> inputs;  // positive for a product consumed
  array1<float> stocks;             // [0..K]
};

// The plan's figures, per product [0..K].
struct planfigures {
  array1<float> stock;   // as read
  array1<float> output;  // sum over every technique t of out[t][j] x intensity[t]
  array1<float> used;    // sum over every technique t of in[t][j] x intensity[t]
  array1<float> left;    // stock - used
  array1<float> level;   // output / target for a target above 0, else NaN

  // The products with a target above 0 by level, lowest first; equal levels
  // in product order, levels that are not a number last.
  std::vector<int64_t> bylevel;
  // The plan's level: the least level of a product with a target above 0,
  // and that product (the first in product order on a tie).  NaN and -1
  // when no product has a target above 0 or no level is a number.
  float planlevel = 0.0f;
  int64_t levelproduct = -1;
};

// Keeps the non-zero coefficients of the model as setupproblem made it
// (the inputs only when `withinputs`: they can take as much memory as the
// model itself) and the stocks.  REQUIRES: the run has not started, and the
// stocks have one entry per product.
asreadmodel keepasread(const planningproblem& problem, bool withinputs = true);

// The figures of the plan in `problem.intensities`, from the coefficients
// and stocks `kept` before the run and the problem's targets.  Each sum runs
// over the techniques upwards in single precision, or with `indouble` (the
// simplex optimiser's plan, which keeps within the stocks summed so) in
// double, rounded once.  REQUIRES: the targets have one entry per product of
// the technique table.
planfigures measureplan(const asreadmodel& kept, const planningproblem& problem,
                        bool indouble = false);

// Whether the plan uses at least 99.99% of a positive stock.
bool bindingstock(float stock, float used);

}  // namespace ostrel

#endif  // OSTREL_SETUP_PLANFIGURES_H_
