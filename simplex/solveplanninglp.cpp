#include <ClpSimplex.hpp>
#include <ClpSolve.hpp>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "simplex/meterwork.h"
#include "simplex/planninglp.h"
#include "simplex/silenthandler.h"

namespace ostrel {

namespace {

// One way of asking the solver.  Real tables have coefficients from 1e-9 to
// 1e6, on which the solver's default settings can stop at a point that they
// call optimal and that is not.  Each way runs the solver from scratch; when
// the certificate refuses the answer, the primal simplex cleans it up from
// the basis reached, at tight tolerances and without the solver's own
// scaling: at the program's own scaling (see scaledlp) those tolerances
// bound what the solver's errors can do to the level.  The first way is the
// fastest that the certificate accepted on every model we tried; the others
// are there for when it still refuses an answer.
struct attempt {
  const char* how;
  bool dual;         // dual simplex, else primal
  bool presolve;     // the solver's presolve first (dual simplex only)
  int scaling;       // the solver's scaling on top of the program's: 0 none, 1 equilibrium, 2 geometric
  double tolerance;  // primal and dual feasibility tolerances
};

const attempt kAttempts[] = {
    {"dual simplex after presolve, equilibrium scaling", true, true, 1, 1e-7},
    {"dual simplex, equilibrium scaling", true, false, 1, 1e-7},
    {"dual simplex, tolerances 1e-10", true, false, 0, 1e-10},
    {"primal simplex, geometric scaling, tolerances 1e-9", false, false, 2, 1e-9},
};

// The presolve copies the program; above this many entries it is left out,
// which keeps the peak memory of a dense program within 8 times its input.
constexpr size_t kPresolveEntries = size_t{1} << 20;

// The clean-up pass: after a solve whose answer the certificate refuses, and
// after phase 2 when its plan misses the level.
constexpr double kCleanupTolerance = 1e-10;

// The program as the solver gets it: each stock row divided by its stock;
// each technique's column multiplied by the most that the technique could
// run within the stocks, so that its reduced cost is the most its dual
// slack could add to the level; the level's column multiplied by an upper
// bound on the level, and each target row divided by its target times that
// bound (or by more, see scale), so that a row's dual is its share of the
// level in the solver's units.  The solver's tolerances, which are
// absolute, then bound what its errors can do to the level, in whatever
// units the tables are written.
//
// A stock that one technique alone uses (a capacity, say) goes to the
// solver as an upper bound on that technique's column, and its row as a
// free one: the simplex then moves the column between its bounds without a
// pivot, and phase 2 can start from the bounds (see phase2).  The stock's
// price is the column's reduced cost at its bound, per unit of the stock.
struct scaledlp {
  std::vector<double> rowscale;  // row r of the solver's program = row r x rowscale[r]
  std::vector<double> colscale;  // intensity of column c = solver's value x colscale[c]
  std::vector<int32_t> boundentry;  // per row: its one entry when it bounds that column, else -1
};

// Per row, its entry when it bounds that entry's column, else -1.  A stock
// row bounds a column when the entry is its only one, a use (above 0) of a
// stock not below 0, and, of the column's rows of that kind, the one that
// allows the least (the first on a tie): the others stay rows, so that the
// column's reduced cost prices one stock only.
std::vector<int32_t> boundentries(const planninglp& lp) {
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<int32_t> entry(rows, -1), count(rows, 0);
  // A balance row has no stock of its own to bound a column with.
  if (lp.net) return entry;
  for (int32_t r : lp.row) count[static_cast<size_t>(r)]++;
  for (size_t c = 0; c < static_cast<size_t>(lp.techniques); c++) {
    int32_t best = -1;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t i = static_cast<size_t>(e), r = static_cast<size_t>(lp.row[i]);
      if (lp.istargetrow(static_cast<int64_t>(r)) || count[r] != 1 || !(lp.value[i] > 0.0f) ||
          !(lp.rowbound[r] >= 0.0)) {
        continue;
      }
      const auto allows = [&](int32_t k) {
        const size_t j = static_cast<size_t>(k);
        return lp.rowbound[static_cast<size_t>(lp.row[j])] / lp.value[j];
      };
      if (best < 0 || allows(e) < allows(best)) best = e;
    }
    if (best >= 0) entry[static_cast<size_t>(lp.row[static_cast<size_t>(best)])] = best;
  }
  return entry;
}

// Under the net balance, once the techniques' columns are scaled: a row
// without a stock (a product the plan makes and uses) divided by its
// largest entry at the columns' scales, and the level's column multiplied
// by the least, over the rows with a target, of what the techniques that
// some stock bounds could add to it, each run as far as its stocks allow
// alone, plus its stock, over the target.  Multiplying every target, or
// every stock, by a power of ten then gives the solver the same program.
void scalenet(const planninglp& lp, const std::vector<char>& bounded, scaledlp& s) {
  const size_t rows = static_cast<size_t>(lp.rows());
  const size_t T = static_cast<size_t>(lp.techniques);
  std::vector<double> largest(rows, 0.0), reach(rows, 0.0);
  for (size_t c = 0; c < T; c++) {
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      const double a = lp.entry(static_cast<size_t>(e)) * s.colscale[c];
      largest[r] = std::fmax(largest[r], std::fabs(a));
      if (bounded[c] && a > 0.0) reach[r] += a;
    }
  }
  double most = std::numeric_limits<double>::infinity();
  for (size_t r = 0; r < rows; r++) {
    if (lp.rowbound[r] == 0.0 && largest[r] > 0.0) s.rowscale[r] = 1.0 / largest[r];
    const double target = lp.rowtarget[r];
    if (target > 0.0) most = std::fmin(most, (reach[r] + std::fmax(lp.rowbound[r], 0.0)) / target);
  }
  if (most > 0.0 && most < std::numeric_limits<double>::infinity()) s.colscale[T] = most;
}

scaledlp scale(const planninglp& lp) {
  scaledlp s;
  const size_t rows = static_cast<size_t>(lp.rows());
  s.rowscale.assign(rows, 1.0);
  std::vector<double> largest(rows, 0.0);
  for (size_t e = 0; e < lp.value.size(); e++) {
    double& l = largest[static_cast<size_t>(lp.row[e])];
    l = std::fmax(l, std::fabs(lp.entry(e)));
  }
  for (size_t r = 0; r < rows; r++) {
    const double bound = std::fabs(lp.rowbound[r]);
    if (bound > 0.0) {
      s.rowscale[r] = 1.0 / bound;
    } else if (largest[r] > 0.0) {
      s.rowscale[r] = 1.0 / largest[r];
    }
  }
  const size_t columns = static_cast<size_t>(lp.columns());
  s.colscale.assign(columns, 1.0);
  std::vector<char> bounded(columns, 0);
  for (size_t c = 0; c < columns; c++) {
    double use = 0.0, any = 0.0;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      const double a = lp.entry(static_cast<size_t>(e)) * s.rowscale[r];
      any = std::fmax(any, std::fabs(a));
      // A use of a stock above 0: an entry of a stock row, or below 0 in a
      // balance row.
      if (lp.net ? lp.rowbound[r] > 0.0 : !lp.istargetrow(static_cast<int64_t>(r)) && lp.rowbound[r] > 0.0) {
        use = std::fmax(use, lp.net ? -a : a);
      }
    }
    // The level's column is scaled below.
    if (c < static_cast<size_t>(lp.techniques)) {
      bounded[c] = use > 0.0;
      if (use > 0.0) {
        s.colscale[c] = 1.0 / use;
      } else if (any > 0.0) {
        s.colscale[c] = 1.0 / any;
      }
    }
  }
  // The level's column, in units of the most it could be: the least, over
  // the target rows, of what the techniques that some stock bounds could
  // make of that target, each run as far as its stocks allow alone, over
  // the target.  Each target row is then divided by its target times that
  // bound, so that L's entries stay -1.  The solver then works on a level
  // near 1 whatever the units of the targets and the stocks: multiplying
  // every target, or every stock, by a power of ten gives it the same
  // program.
  const size_t T = static_cast<size_t>(lp.techniques);
  if (lp.net) {
    scalenet(lp, bounded, s);
    s.boundentry = boundentries(lp);
    return s;
  }
  std::vector<double> reach(static_cast<size_t>(lp.targetrows), 0.0);
  for (size_t c = 0; c < T; c++) {
    if (!bounded[c]) continue;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (!lp.istargetrow(r)) continue;
      reach[static_cast<size_t>(r)] += lp.value[static_cast<size_t>(e)] * s.colscale[c] /
                                       lp.rowbound[static_cast<size_t>(r)];
    }
  }
  double most = std::numeric_limits<double>::infinity();
  for (double m : reach) most = std::fmin(most, m);
  if (most > 0.0 && most < std::numeric_limits<double>::infinity()) {
    s.colscale[T] = most;
    for (size_t r = 0; r < static_cast<size_t>(lp.targetrows); r++) s.rowscale[r] /= most;
  }
  // A target row whose techniques could make far more than the level
  // needs (a tiny target) is divided by its largest entry instead, so
  // that the solver's tolerances keep their meaning on it: its entry for L
  // is then below 1.
  std::vector<double> largestentry(static_cast<size_t>(lp.targetrows), 0.0);
  for (size_t c = 0; c < T; c++) {
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (!lp.istargetrow(r)) continue;
      double& l = largestentry[static_cast<size_t>(r)];
      const double a = lp.value[static_cast<size_t>(e)] * s.rowscale[static_cast<size_t>(r)] * s.colscale[c];
      l = std::fmax(l, std::fabs(a));
    }
  }
  for (size_t r = 0; r < static_cast<size_t>(lp.targetrows); r++) {
    if (largestentry[r] > 1.0) s.rowscale[r] /= largestentry[r];
  }
  s.boundentry = boundentries(lp);
  return s;
}

// The scaled program in the solver, minimising -L.
void load(const planninglp& lp, const scaledlp& s, silenthandler& handler, ClpSimplex& model) {
  const int columns = static_cast<int>(lp.columns());
  const int rows = static_cast<int>(lp.rows());
  const double inf = COIN_DBL_MAX;
  std::vector<double> collower(static_cast<size_t>(columns), 0.0);
  std::vector<double> colupper(static_cast<size_t>(columns), inf);
  std::vector<double> objective(static_cast<size_t>(columns), 0.0);
  objective[static_cast<size_t>(lp.techniques)] = -1.0;
  std::vector<double> rowlower(static_cast<size_t>(rows)), rowupper(static_cast<size_t>(rows));
  for (int64_t r = 0; r < lp.rows(); r++) {
    // Target rows: output - target L >= 0.  Stock rows: use <= stock.
    // Balance rows: net output - target L >= -stock.
    const size_t i = static_cast<size_t>(r);
    rowlower[i] = lp.net ? -lp.rowbound[i] * s.rowscale[i] : lp.istargetrow(r) ? 0.0 : -inf;
    rowupper[i] = lp.istargetrow(r) ? inf : lp.rowbound[i] * s.rowscale[i];
  }
  // Made here and dropped once the solver has its copy, which keeps the
  // peak memory down.
  std::vector<double> value(lp.value.size());
  for (size_t c = 0; c < static_cast<size_t>(columns); c++) {
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      value[static_cast<size_t>(e)] = lp.entry(static_cast<size_t>(e)) * s.rowscale[r] * s.colscale[c];
    }
  }
  for (size_t c = 0; c + 1 < static_cast<size_t>(columns); c++) {
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      if (s.boundentry[r] != e) continue;
      colupper[c] = std::fmin(colupper[c], rowupper[r] / value[static_cast<size_t>(e)]);
      rowupper[r] = inf;
    }
  }
  // The solver would drop entries below 1e-20 as zeros; a tiny target
  // row's entry for L may be smaller and still count.
  model.setSmallElementValue(0.0);
  model.passInMessageHandler(&handler);
  model.setLogLevel(0);
  model.loadProblem(columns, rows, lp.start.data(), lp.row.data(), value.data(),
                    collower.data(), colupper.data(), objective.data(), rowlower.data(),
                    rowupper.data());
}

// Words for a solver status other than optimal (0).
std::string statuswords(int status) {
  switch (status) {
    case 1:
      return "the solver finds no plan within the stocks";
    case 2:
      return "the solver finds the level unbounded";
    case 3:
      return "the solver stopped at its iteration limit";
    default:
      return "the solver stopped on a numerical difficulty";
  }
}

// The primal simplex from the model's basis at tight tolerances, without
// the solver's scaling.  Returns the solver's status.
int cleanup(ClpSimplex& model, int64_t& iterations) {
  model.scaling(0);
  model.setPrimalTolerance(kCleanupTolerance);
  model.setDualTolerance(kCleanupTolerance);
  model.primal();
  iterations += model.numberIterations();
  return model.status();
}

// Solves the model as `how` says.  Returns the empty text at an optimum,
// else what the solver said.
std::string solve(ClpSimplex& model, const attempt& how, int64_t& iterations) {
  model.scaling(how.scaling);
  model.setPrimalTolerance(how.tolerance);
  model.setDualTolerance(how.tolerance);
  if (how.presolve) {
    ClpSolve options;
    options.setSolveType(ClpSolve::useDual);
    options.setPresolveType(ClpSolve::presolveOn);
    model.initialSolve(options);
  } else if (how.dual) {
    model.dual();
  } else {
    model.primal();
  }
  iterations += model.numberIterations();
  return model.status() == 0 ? "" : statuswords(model.status());
}

// The solver's plan in the units of the tables, values below 0 (the
// solver's tolerances allow them) taken as 0.
std::vector<double> scaledplan(const planninglp& lp, const scaledlp& s, const ClpSimplex& model) {
  const double* x = model.primalColumnSolution();
  std::vector<double> plan(static_cast<size_t>(lp.techniques));
  for (size_t t = 0; t < plan.size(); t++) plan[t] = std::fmax(x[t], 0.0) * s.colscale[t];
  return plan;
}

// Raises `plan` where a target row falls short of `level`: by the
// shortfall, on the technique that makes the most of that product for its
// reach, among those whose every stock is above 0.  The solver's
// tolerances are absolute, and a row whose target is tiny next to what its
// techniques make (one that does not bind) can be left short by far less
// than them and far more than the certificate allows; the stock this takes
// is as tiny, and the certificate judges the plan either way.
// Under the net balance a technique raised for one row draws on others,
// so the plan is left as it is.
void topup(const planninglp& lp, const scaledlp& s, std::vector<double>& plan, double level) {
  if (lp.net) return;
  const size_t targetrows = static_cast<size_t>(lp.targetrows);
  std::vector<long double> made(targetrows, 0.0L);
  std::vector<int32_t> maker(targetrows, -1);
  std::vector<double> makes(targetrows, 0.0);
  for (size_t c = 0; c < plan.size(); c++) {
    bool canrun = true;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1] && canrun; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      canrun = r < targetrows || lp.rowbound[r] > 0.0;
    }
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      if (r >= targetrows) continue;
      const double out = lp.value[static_cast<size_t>(e)];
      made[r] += static_cast<long double>(out) * plan[c];
      if (canrun && out * s.colscale[c] > makes[r]) {
        makes[r] = out * s.colscale[c];
        maker[r] = e;
      }
    }
  }
  for (size_t r = 0; r < targetrows; r++) {
    const long double wanted = static_cast<long double>(lp.rowbound[r]) * level;
    if (maker[r] < 0 || !(made[r] < wanted)) continue;
    const size_t e = static_cast<size_t>(maker[r]);
    const size_t c = static_cast<size_t>(
        std::upper_bound(lp.start.begin(), lp.start.end(), maker[r]) - lp.start.begin() - 1);
    plan[c] += static_cast<double>((wanted - made[r]) / lp.value[e]);
  }
}

// The solver's answer in the certificate's terms, in the units of the
// tables; values below 0 (the solver's tolerances allow them) are taken as
// 0, which the certificate then judges.
lpcandidate candidate(const planninglp& lp, const scaledlp& s, const ClpSimplex& model) {
  lpcandidate c;
  const double* x = model.primalColumnSolution();
  const double* pi = model.dualRowSolution();
  const double* dj = model.dualColumnSolution();
  const double levelscale = s.colscale[static_cast<size_t>(lp.techniques)];
  c.level = std::fmax(x[lp.techniques], 0.0) * levelscale;
  c.plan = scaledplan(lp, s, model);
  topup(lp, s, c.plan, c.level);
  // Minimising -L, a target row's dual is its weight, a stock row's its
  // price negated.  A bounding row's dual is its column's reduced cost at
  // the upper bound (below 0) over its entry.
  for (int64_t r = 0; r < lp.rows(); r++) {
    const size_t i = static_cast<size_t>(r);
    // The solver's objective is L in its units: its duals are per unit of
    // those, levelscale of the table's.
    double d = pi[r] * s.rowscale[i] * levelscale;
    if (s.boundentry[i] >= 0) {
      const size_t e = static_cast<size_t>(s.boundentry[i]);
      const size_t col = static_cast<size_t>(
          std::upper_bound(lp.start.begin(), lp.start.end(), static_cast<int32_t>(e)) - lp.start.begin() - 1);
      d = std::fmin(dj[col], 0.0) * levelscale / (static_cast<double>(lp.value[e]) * s.colscale[col]);
    }
    if (lp.istargetrow(r)) {
      c.targetduals.push_back(std::fmax(d, 0.0));
    } else {
      c.stockprices.push_back(std::fmax(-d, 0.0));
    }
  }
  return c;
}

// The direction in which the solver found the level unbounded, in the
// units of the tables: the plan and then L; empty when it has none.
std::vector<double> solverray(const planninglp& lp, const scaledlp& s, ClpSimplex& model) {
  double* ray = model.unboundedRay();
  if (ray == nullptr) return {};
  std::vector<double> r(static_cast<size_t>(lp.columns()));
  for (size_t c = 0; c < r.size(); c++) r[c] = ray[c] * s.colscale[c];
  delete[] ray;
  return r;
}

// Phase 2 on the solved model: every target row held at level `level`
// (less the certificate's tolerance), the sum of output / target maximised,
// starting from phase 1's basis, in at most `limit` iterations and within
// the work limit of the meter installed on `model`.  Returns the plan, or
// an empty one when the solver does not reach an optimum.  When it stops
// at either limit, `stopped` is set and the plan is the primal
// simplex's point by then, which holds the level as phase 1's basis did
// and sums to at least as much as phase 1's plan; empty when that point
// misses the level, or after the dual simplex, whose point is no plan.
std::vector<double> phase2(const planninglp& lp, const scaledlp& s, ClpSimplex& model,
                           double level, bool primalonly, int64_t limit, bool& stopped,
                           int64_t& iterations) {
  const size_t T = static_cast<size_t>(lp.techniques);
  const double levelscale = s.colscale[T];
  std::vector<double> weight(T, 0.0);
  for (size_t c = 0; c < T; c++) {
    double w = 0.0;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const double target = lp.target(lp.row[static_cast<size_t>(e)]);
      if (target > 0.0) w += lp.entry(static_cast<size_t>(e)) / target;
    }
    weight[c] = w * s.colscale[c];
  }
  // The objective divided by its largest weight, so that it stays within
  // the solver's range whatever the units of the tables (a tiny target
  // weighs its product's output by its inverse).
  const double largest = weight.empty() ? 0.0 : *std::max_element(weight.begin(), weight.end());
  if (largest > 0.0 && std::isfinite(largest)) {
    for (double& w : weight) w /= largest;
  }
  for (size_t c = 0; c < T; c++) model.setObjectiveCoefficient(static_cast<int>(c), -weight[c]);
  model.setObjectiveCoefficient(static_cast<int>(T), 0.0);
  const double held = level * (1.0 - kCertificateTolerance / 2) / levelscale;
  model.setColumnLower(static_cast<int>(T), held);
  // The primal simplex from phase 1's basis, which stays feasible: the
  // solver's scaling and tolerances for speed, and the clean-up when the
  // plan misses the level.  When most columns have an upper bound (a stock
  // of their own), the dual simplex from the bounds takes a tenth to a half
  // of its time: every column at the bound the new objective wants, every
  // row's slack in the basis and L held at the level, the basis is then
  // nearly dual feasible, and a bounded column moves between its bounds
  // without a pivot.  Where few columns are bounded, the dual simplex would
  // start far from feasible and the warm primal simplex is the faster.
  // Under the net balance the program's own scaling alone, and points
  // feasible to 1e-9, within the certificate's reach: the solver's scaling
  // and 1e-7 let it wander along rows that the certificate then refuses,
  // so that a phase 2 stopped at its limit kept only phase 1's plan, and
  // the clean-up took as long again (on 9,898 products 2,077 iterations
  // and 4.5 s against 447 and 0.8 s).
  model.scaling(lp.net ? 0 : 1);
  model.setPrimalTolerance(lp.net ? 1e-9 : 1e-7);
  model.setDualTolerance(1e-7);
  const auto bounded = static_cast<size_t>(
      std::count_if(s.boundentry.begin(), s.boundentry.end(), [](int32_t e) { return e >= 0; }));
  const bool dual = !primalonly && 2 * bounded >= T;
  model.setMaximumIterations(static_cast<int>(std::min<int64_t>(limit, std::numeric_limits<int32_t>::max())));
  if (dual) {
    model.setColumnUpper(static_cast<int>(T), held);
    const double* upper = model.getColUpper();
    for (size_t c = 0; c < T; c++) {
      const bool up = upper[c] < COIN_DBL_MAX && weight[c] > 0.0;
      model.setColumnStatus(static_cast<int>(c), up ? ClpSimplex::atUpperBound : ClpSimplex::atLowerBound);
    }
    model.setColumnStatus(static_cast<int>(T), ClpSimplex::atLowerBound);
    for (int r = 0; r < model.numberRows(); r++) model.setRowStatus(r, ClpSimplex::basic);
    model.dual();
  } else {
    if (limit >= 0) model.setMaximumIterations(static_cast<int>(std::min<int64_t>(limit, INT32_MAX)));
    model.primal();
  }
  iterations += model.numberIterations();
  const int64_t left = limit - model.numberIterations();
  // Status 3: the iteration limit; 5: the work limit.
  stopped = model.status() == 3 || model.status() == 5;
  if (model.status() != 0 && !(stopped && !dual)) return {};
  std::vector<double> plan = scaledplan(lp, s, model);
  topup(lp, s, plan, level);
  if (certifyplan(lp, plan, level).empty()) return plan;
  if (stopped) return {};
  model.setMaximumIterations(static_cast<int>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max())));
  const int status = cleanup(model, iterations);
  stopped = status == 3 || status == 5;
  if (status != 0) return {};
  plan = scaledplan(lp, s, model);
  topup(lp, s, plan, level);
  return plan;
}

// Sum over target products of output / target, in long double.
double targetshare(const planninglp& lp, const std::vector<double>& plan) {
  long double sum = 0.0L;
  for (size_t c = 0; c < plan.size(); c++) {
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const double target = lp.target(lp.row[static_cast<size_t>(e)]);
      if (!(target > 0.0)) continue;
      sum += static_cast<long double>(lp.entry(static_cast<size_t>(e))) * plan[c] / target;
    }
  }
  return static_cast<double>(sum);
}

}  // namespace

lpfailure solveplanninglp(const model& techniques, const array1<float>& targets,
                          const array1<float>& resources, const lpsettings& settings,
                          lpoptimum& optimum) {
  planninglp lp;
  lpfailure failure = settings.balance == lpbalance::net
                          ? buildnetlp(techniques, targets, resources, lp)
                          : buildplanninglp(techniques, targets, resources, lp);
  if (!failure.ok()) return failure;

  // The solver allocates and frees its work arrays many times a solve.
  // With glibc's defaults the top of the heap goes back to the kernel each
  // time and comes back as fresh pages, which the kernel must clear: 51000
  // page faults on a 30 MB model of 360000 entries.  A pad of 64 MiB kept
  // at the top (resident only where written) leaves 17000 and takes a
  // fifth off the run.  On programs above kPresolveEntries the pad would
  // keep freed blocks of the factorisation beside new ones and lift the
  // peak memory past 8 times the input, so there it is left out.
  if (lp.value.size() <= kPresolveEntries) mallopt(M_TOP_PAD, 64 << 20);
  const scaledlp scaled = scale(lp);
  optimum = lpoptimum();
  std::string why;
  bool searchedray = false;
  for (const attempt& how : kAttempts) {
    // Under the net balance the solver's presolve leaves a program on which
    // its dual simplex can stall in the dense part of its factorisation
    // (minutes on 10,000 products, against two seconds without it).
    if (how.presolve && (lp.net || lp.value.size() > kPresolveEntries)) continue;
    silenthandler handler;
    ClpSimplex model;
    load(lp, scaled, handler, model);
    simplexwork work1;
    meterwork(model, work1, "the simplex method, phase 1", optimum.iterations);
    const int64_t before = optimum.iterations;
    why = solve(model, how, optimum.iterations);
    if (!why.empty()) {
      // The solver finds no optimum: under the net balance that can be a
      // level without bound, which is a model to refuse.
      const int status = model.status();
      if (lp.net && !searchedray && (status == 1 || status == 2)) {
        searchedray = true;
        lpfailure unbounded = checkray(lp, solverray(lp, scaled, model));
        if (unbounded.ok()) unbounded = findunbounded(lp);
        if (!unbounded.ok()) return unbounded;
      }
      why = how.how + std::string(": ") + why;
      continue;
    }
    lpcandidate c = candidate(lp, scaled, model);
    if (settings.tamper) settings.tamper(c);
    std::string bad = certifyoptimum(lp, c);
    const bool cleaned = !bad.empty();
    if (cleaned) {
      // The clean-up, and a second look.
      const int status = cleanup(model, optimum.iterations);
      if (status != 0) {
        why = how.how + std::string(", cleaned up: ") + statuswords(status);
        continue;
      }
      c = candidate(lp, scaled, model);
      if (settings.tamper) settings.tamper(c);
      bad = certifyoptimum(lp, c);
    }
    if (!bad.empty()) {
      why = how.how + std::string(", cleaned up: ") + bad;
      continue;
    }
    std::vector<double> plan = c.plan;
    // Phase 2 could need many times phase 1's iterations on a program that
    // is degenerate at L*: it stops after as many as phase 1 took, the
    // clean-up's with them, and never before a least limit, as a program
    // that phase 1 solves in a few iterations may still need some to use
    // its stocks.
    const int64_t limit = settings.phase2limit > 0
                              ? settings.phase2limit
                              : std::max(optimum.iterations - before, kPhase2Iterations);
    // Under the net balance an iteration of phase 2 can cost many times one
    // of phase 1 (its factorisation fills in), so phase 2 also stops once it
    // has done as much work as phase 1, and never before the work of the
    // least limit's iterations at their cheapest.
    simplexwork work2;
    if (lp.net) {
      const int64_t least = kPhase2Iterations * (lp.rows() + lp.columns());
      work2.limit = settings.phase2work > 0 ? settings.phase2work : std::max(work1.done, least);
    }
    bool stopped = false;
    if (settings.phase2) {
      meterwork(model, work2, "the simplex method, phase 2", optimum.iterations);
      std::vector<double> better = phase2(lp, scaled, model, c.level, settings.phase2primal, limit,
                                          stopped, optimum.iterations);
      // Phase 2's plan is taken only when it, too, holds the level.
      if (!better.empty() && certifyplan(lp, better, c.level).empty()) plan = better;
    }
    array1<float> intensities;
    if (lp.net ? !roundnetplan(lp, plan, c.level, intensities) : !roundplan(lp, plan, intensities)) {
      why = how.how + std::string(lp.net ? ": no single-precision plan keeps the balance rows"
                                         : ": no single-precision plan keeps within the stocks");
      continue;
    }
    // Under the net balance roundnetplan has held the plan to the level,
    // give or take the rounding.
    const double printed = lp.net ? netplanlevel(lp, intensities) : planlevel(lp, intensities);
    if (!lp.net && printed < c.level * (1.0 - kPrintedPlanTolerance)) {
      why = how.how + std::string(": the plan in single precision reaches only ") +
            std::to_string(printed) + " of " + std::to_string(c.level);
      continue;
    }
    optimum.level = c.level;
    optimum.phase2 = targetshare(lp, plan);
    optimum.plan = plan;
    optimum.intensities = std::move(intensities);
    optimum.printedlevel = printed;
    optimum.how = how.how + std::string(cleaned ? ", cleaned up by the primal simplex" : "");
    optimum.phase2stopped = stopped;
    optimum.phase2limit = settings.phase2 ? limit : 0;
    optimum.phase2work = work2.done;
    optimum.phase2worklimit = settings.phase2 ? std::max<int64_t>(work2.limit, 0) : 0;
    optimum.valuations = array1<float>("valuations", 0, lp.products - 1);
    for (int64_t r = lp.net ? 0 : lp.targetrows; r < lp.rows(); r++) {
      const size_t i = static_cast<size_t>(r);
      optimum.valuations[lp.rowproduct[i]] =
          static_cast<float>(lp.net ? c.targetduals[i] : c.stockprices[i - static_cast<size_t>(lp.targetrows)]);
    }
    return lpfailure();
  }
  failure.what = lpfailure::kind::uncertified;
  failure.detail = why;
  return failure;
}

}  // namespace ostrel
