// The planning program in the solver's form: a column per technique and
// one for the level L, a row per target product and per stock, the
// coefficients as read, widened to double.  Under the net balance, a
// balance row per product instead.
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
  // rows follow, in product order.  Under the net balance every row is a
  // balance row, sum of entries x - target L >= -stock, one per product that
  // has a target or that some technique makes or uses, in product order,
  // and targetrows is the number of rows.
  std::vector<int64_t> rowproduct;
  int64_t targetrows = 0;
  // Per row: the target of a target row, the stock of a stock row; the
  // stock of a balance row.
  std::vector<double> rowbound;
  // Per balance row its target (0 for none); empty under the stock model.
  std::vector<double> rowtarget;
  // The columns, packed: column c holds entries start[c] .. start[c+1]-1,
  // rows upwards.  A technique's entry in a target row is its output, in a
  // stock row its input as read (not negated); L's are -target.  Each is a
  // single-precision number as read.
  std::vector<int32_t> start;
  std::vector<int32_t> row;
  std::vector<float> value;
  // Under the net balance a technique's entry is its output less its input
  // of the row's product, which a float may not hold: `value` holds the
  // output and `input` the input, both as read (0 in L's entries).  Empty
  // under the stock model.
  std::vector<float> input;
  bool net = false;

  int64_t rows() const { return static_cast<int64_t>(rowproduct.size()); }
  int64_t columns() const { return techniques + 1; }
  bool istargetrow(int64_t r) const { return r < targetrows; }
  // Entry e: value[e], or under the net balance value[e] - input[e], exact
  // in double unless the two lie more than 2^29 apart.
  double entry(size_t e) const {
    return net ? static_cast<double>(value[e]) - static_cast<double>(input[e])
               : static_cast<double>(value[e]);
  }
  // The target of row r: of a target row or a balance row; 0 for a stock
  // row and for a balance row without one.
  double target(int64_t r) const {
    const size_t i = static_cast<size_t>(r);
    return net ? rowtarget[i] : istargetrow(r) ? rowbound[i] : 0.0;
  }
};

// Builds the program from the tables as read, or says why it cannot take
// them (solveplanninglp's refusals, in its order).
lpfailure buildplanninglp(const model& techniques, const array1<float>& targets,
                          const array1<float>& resources, planninglp& lp);

// The refusals of buildplanninglp (or, under the net balance, of
// buildnetlp), and which products some technique has an input of: `used`,
// filled whatever the outcome.  Under the net balance a stock below 0 is
// refused when no technique makes more of the product than it uses.
lpfailure refusemodel(const model& techniques, const array1<float>& targets,
                      const array1<float>& resources, lpbalance balance, std::vector<char>& used);

// Builds the net program from the tables as read, or says why it cannot
// take them (refusemodel's refusals under the net balance).  The one place
// that reads the model for it.
lpfailure buildnetlp(const model& techniques, const array1<float>& targets,
                     const array1<float>& resources, planninglp& lp);

// Under the net balance: whether the candidate's plan keeps every balance
// row at c.level and its prices certify it optimal (every technique's
// outputs worth at most its inputs, the targets worth at least 1, the
// stocks worth c.level).  Relative tests, as certifyoptimum's, which calls
// it for a net program (certifyplan checks such a plan's rows too), except
// that a technique's terms are sized at the dearest price, not at their
// own; each out - in is formed in long double, exactly.
std::string certifynetoptimum(const planninglp& lp, const lpcandidate& c);

// Under the net balance, the plan in single precision, [1..T]: every
// intensity rounded to the nearest float, then the plan scaled down while
// a row with a stock above 0 is short, when that costs the level next to
// nothing; every row must end within kPrintedRowTolerance of its terms
// (rows without a stock can fall short by the rounding alone), and every
// target row within the rounding of `level` (see roundnetplan.cpp).
// Returns false when no such plan was found in a few rounds.
bool roundnetplan(const planninglp& lp, const std::vector<double>& plan, double level,
                  array1<float>& intensities);

// Under the net balance: the level `intensities` reach, summed in double:
// the least (net output + stock) / target over the rows with a target.
double netplanlevel(const planninglp& lp, const array1<float>& intensities);

// Under the net balance, when the level is unbounded: techniques that
// together make more of every product than they use and more of some
// target product, found by the solver and checked; a failure of kind
// unbounded naming them, or of kind none when no such set was found.
lpfailure findunbounded(const planninglp& lp);

// Whether `ray` (a plan, technique t at index t - 1, then L) shows the
// level unbounded: L above 0 and every balance row's net output at least
// L x target, with no stock, to the certificate's tolerance, summed in
// long double.  A failure of kind unbounded naming the techniques it runs,
// or of kind none.
lpfailure checkray(const planninglp& lp, const std::vector<double>& ray);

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

// The float nearest `x` towards 0.  REQUIRES: x >= 0.
float floatdown(double x);

// The level that `intensities` [1..T] reach, summed in double: the least
// output / target over the target rows; 0 when there is no target row.
double planlevel(const planninglp& lp, const array1<float>& intensities);

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_PLANNINGLP_H_
