// The planning program in the solver's form: a column per technique and
// one for the level L, a row per target product and per stock, the
// coefficients as read, widened to double.
#ifndef OSTREL_SIMPLEX_PLANNINGLP_H_
#define OSTREL_SIMPLEX_PLANNINGLP_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "model/model.h"
#include "simplex/simplex.h"

namespace ostrel {

struct planninglp {
  int64_t techniques = 0;  // T: column t - 1 is technique t, column T is L
  int64_t products = 0;    // K + 1
  // Rows 0..targetrows-1 are the target rows, in product order; the stock
  // rows follow, in product order.
  std::vector<int64_t> rowproduct;
  int64_t targetrows = 0;
  // Per row: the target of a target row, the stock of a stock row.
  std::vector<double> rowbound;
  // The columns, packed: column c holds entries start[c] .. start[c+1]-1,
  // rows upwards.  A technique's entry in a target row is its output, in a
  // stock row its input as read (not negated); L's are -target.  Each is a
  // single-precision number as read.
  std::vector<int32_t> start;
  std::vector<int32_t> row;
  std::vector<float> value;

  int64_t rows() const { return static_cast<int64_t>(rowproduct.size()); }
  int64_t columns() const { return techniques + 1; }
  bool istargetrow(int64_t r) const { return r < targetrows; }
};

// Builds the program from the tables as read, or says why it cannot take
// them (solveplanninglp's refusals, in its order).
lpfailure buildplanninglp(const model& techniques, const array1<float>& targets,
                          const array1<float>& resources, planninglp& lp);

// Checks `c` against `lp`: the plan keeps every stock and every target row
// at c.level, the duals are feasible, weigh the targets to at least 1 and
// price the stocks at c.level.  Every test is relative, to
// kCertificateTolerance of the terms it sums; sums are in long double.
// Returns the empty text when the candidate passes, else what failed first.
std::string certifyoptimum(const planninglp& lp, const lpcandidate& c);

// Whether `plan` keeps every target row at level `level`, to the
// certificate's tolerance: the primal half of certifyoptimum.  Returns the
// empty text, or what failed first.
std::string certifyplan(const planninglp& lp, const std::vector<double>& plan, double level);

// The plan in single precision, [1..T], such that, summed in double from
// the coefficients, it uses no more of any stock than there is: each
// intensity rounded towards 0, and the whole plan scaled down while a stock
// is overdrawn.  Returns false when no such plan was found in a few rounds.
bool roundplan(const planninglp& lp, const std::vector<double>& plan, array1<float>& intensities);

// The level that `intensities` [1..T] reach, summed in double: the least
// output / target over the target rows; 0 when there is no target row.
double planlevel(const planninglp& lp, const array1<float>& intensities);

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_PLANNINGLP_H_
