#include <ClpSimplex.hpp>

#include <cmath>
#include <vector>

#include "simplex/planninglp.h"
#include "simplex/silenthandler.h"

namespace ostrel {

// The level is unbounded exactly when some plan x >= 0 and L > 0 keep every
// balance row with no stock at all: net output - target L >= 0.  That
// program is solved with L held at most 1; a plan that reaches L above 0
// and passes checkray names the techniques it runs.
lpfailure findunbounded(const planninglp& lp) {
  const int columns = static_cast<int>(lp.columns());
  const int rows = static_cast<int>(lp.rows());
  const double inf = COIN_DBL_MAX;
  // Each row divided by its largest entry, so that the solver's absolute
  // tolerances mean the same on every row.
  std::vector<double> largest(static_cast<size_t>(rows), 0.0);
  for (size_t e = 0; e < lp.row.size(); e++) {
    double& l = largest[static_cast<size_t>(lp.row[e])];
    l = std::fmax(l, std::fabs(lp.entry(e)));
  }
  std::vector<double> value(lp.row.size());
  for (size_t e = 0; e < value.size(); e++) value[e] = lp.entry(e) / largest[static_cast<size_t>(lp.row[e])];
  std::vector<double> collower(static_cast<size_t>(columns), 0.0), colupper(static_cast<size_t>(columns), inf);
  std::vector<double> objective(static_cast<size_t>(columns), 0.0);
  colupper[static_cast<size_t>(lp.techniques)] = 1.0;
  objective[static_cast<size_t>(lp.techniques)] = -1.0;
  std::vector<double> rowlower(static_cast<size_t>(rows), 0.0), rowupper(static_cast<size_t>(rows), inf);
  silenthandler handler;
  ClpSimplex model;
  model.passInMessageHandler(&handler);
  model.setLogLevel(0);
  model.loadProblem(columns, rows, lp.start.data(), lp.row.data(), value.data(), collower.data(),
                    colupper.data(), objective.data(), rowlower.data(), rowupper.data());
  model.setPrimalTolerance(1e-10);
  model.setDualTolerance(1e-10);
  model.primal();
  if (model.status() != 0) return lpfailure();
  const double* x = model.primalColumnSolution();
  return checkray(lp, std::vector<double>(x, x + columns));
}

lpfailure checkray(const planninglp& lp, const std::vector<double>& ray) {
  lpfailure none;
  if (static_cast<int64_t>(ray.size()) != lp.columns()) return none;
  const long double level = ray[static_cast<size_t>(lp.techniques)];
  if (!(level > 0.0L)) return none;
  // In long double on the entries as read: every row's net output covers
  // level x target, to the certificate's tolerance.  Entries below 0 are
  // the solver's tolerance, taken as 0.
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<long double> net(rows, 0.0L), size(rows, 0.0L);
  for (size_t c = 0; c < static_cast<size_t>(lp.techniques); c++) {
    const long double xc = std::fmax(ray[c], 0.0);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const long double term = static_cast<long double>(lp.entry(static_cast<size_t>(e))) * xc;
      net[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += term;
      size[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += std::fabs(term);
    }
  }
  int64_t product = -1;
  for (size_t r = 0; r < rows; r++) {
    const long double wanted = static_cast<long double>(lp.rowtarget[r]) * level;
    if (net[r] - wanted < -static_cast<long double>(kCertificateTolerance) * (size[r] + wanted)) return none;
    if (product < 0 && lp.rowtarget[r] > 0.0) product = lp.rowproduct[r];
  }
  lpfailure f;
  f.what = lpfailure::kind::unbounded;
  f.product = product;
  for (int64_t t = 1; t <= lp.techniques; t++) {
    if (ray[static_cast<size_t>(t - 1)] > 0.0) f.techniques.push_back(t);
  }
  return f;
}

}  // namespace ostrel
