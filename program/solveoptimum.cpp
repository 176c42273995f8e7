/*
 * Puts a planning problem to the linear program and turns every failure into the sentence printed
 * for it. Two entry points only test whether a model can be taken, and two solve it, by simplex or
 * by the first-order method. Each fills one optimumfigures: the failure first, then whynone worded
 * from it, so that the two agree. Callers must look at the failure before using the figures, since
 * a failed result can still carry bounds from a finished solve.
 */
#include <cmath>
#include <limits>
#include <string>

#include "pdhg/pdhg.h"
#include "program/program.h"
#include "setup/planguards.h"
#include "setup/planningproblem.h"
#include "writers/writers.h"

namespace ostrel {

namespace {

// The line that says why `f` leaves no optimum.
std::string whynone(const lpfailure& f, const modelnames& names) {
  // These three are formed before the kind is known, so the naming calls also run for a success,
  // with whatever product and technique a fresh lpfailure holds.
  const std::string product = productnamed(names, f.product);
  const std::string technique = techniquenamed(names, f.technique);
  const std::string value = shortestfloat(f.value);
  switch (f.what) {
    case lpfailure::kind::none:
      return "";
    case lpfailure::kind::notfinite:
      switch (f.where) {
        case lpfailure::cell::target:
          return "invalid model: the target of " + product + " is " + value + ", not a finite number";
        case lpfailure::cell::stock:
          return "invalid model: the stock of " + product + " is " + value + ", not a finite number";
        case lpfailure::cell::input:
          return "invalid model: " + technique + " has an input of " + product + " of " + value +
                 ", not a finite number";
        case lpfailure::cell::output:
          return "invalid model: " + technique + " has an output of " + product + " of " + value +
                 ", not a finite number";
      }
      // A place outside the four cases leaves both switches and gets the general line at the end.
      break;
    case lpfailure::kind::notarget:
      return "invalid model: no product has a target above 0, so nothing bounds the level";
    case lpfailure::kind::freetechnique:
      return "invalid model: " + technique + " makes " + product +
             ", which has a target, using no stock, so nothing bounds the level";
    case lpfailure::kind::negativestock:
      return "invalid model: the stock of " + product +
             " is below 0 and no technique gives any back, so no plan keeps within it";
    case lpfailure::kind::unbounded: {
      // A few of the techniques are enough to find them by.
      constexpr size_t kNamed = 5;
      std::string named;
      for (size_t k = 0; k < f.techniques.size() && k < kNamed; k++) {
        // Three techniques read "A, B and C". With seven, the first five are joined by commas
        // alone, since the "and" here is kept for the true last one, and " and 2 more" follows.
        named += (k == 0 ? "" : k + 1 == f.techniques.size() ? " and " : ", ") +
                 techniquenamed(names, f.techniques[k]);
      }
      if (f.techniques.size() > kNamed) {
        named += " and " + std::to_string(f.techniques.size() - kNamed) + " more";
      }
      const bool one = f.techniques.size() == 1;
      return "invalid model: " + named + (one ? " makes" : " together make") +
             " more of every product than " + (one ? "it uses" : "they use") + ", and more of " +
             product + ", which has a target, so nothing bounds the level";
    }
    case lpfailure::kind::uncertified:
      return "no certified optimum: " + f.detail;
  }
  return "no certified optimum";
}

}  // namespace

optimumfigures refuseoptimum(const modelnames& names, const planningproblem& problem,
                             lpbalance balance) {
  optimumfigures lp;
  // Nothing is solved here, so computed keeps its initial value and only the failure and its words
  // are set.
  lp.failure = refuseplanninglp(problem.techniques, problem.targets, problem.resources, balance);
  lp.whynone = whynone(lp.failure, names);
  return lp;
}

optimumfigures solvefirstorder(const modelnames& names, const planningproblem& problem,
                               const pdhgrequest& request, lpbalance balance) {
  optimumfigures lp;
  lp.computed = true;
  lp.firstorder = true;
  planninglp program;
  lp.failure =
      balance == lpbalance::net
          ? buildnetlp(problem.techniques, problem.targets, problem.resources, program)
          : buildplanninglp(problem.techniques, problem.targets, problem.resources, program);
  lp.whynone = whynone(lp.failure, names);
  // A model that could not be built must not reach the solver; the words are already in place for
  // the caller.
  if (!lp.failure.ok()) return lp;
  solvepdhgplan(program, request, lp.bounds);
  // Under the net balance no prices bound a level that has no bound; the
  // simplex optimiser's search then names the techniques that lift it.
  if (program.net && !std::isfinite(lp.bounds.upper)) {
    // This runs after the solve and can turn a success into a failure, so whynone is worded again.
    // When the search finds nothing, the failure stays clear and the infinite upper bound is
    // returned as it is.
    const lpfailure unbounded = findunbounded(program);
    if (!unbounded.ok()) {
      lp.failure = unbounded;
      lp.whynone = whynone(unbounded, names);
    }
  }
  return lp;
}

optimumfigures refusemethodmodel(const modelnames& names, const planningproblem& problem) {
  // A stock of +inf is a stock without limit to the method: checked as the
  // largest float, so that it passes and the cells after it are checked.
  array1<float> stocks("stocks", problem.resources.lo(), problem.resources.hi());
  for (int64_t j = stocks.lo(); j <= stocks.hi(); j++) {
    const float s = problem.resources[j];
    // Only +inf is replaced. NaN compares unequal and -inf is a different value, so both pass
    // through unchanged and are still refused as not finite.
    stocks[j] = s == std::numeric_limits<float>::infinity() ? std::numeric_limits<float>::max() : s;
  }
  optimumfigures lp;
  lp.failure = refuseplanninglp(problem.techniques, problem.targets, stocks);
  // The method plans a stock below 0 as it always has; with a first target
  // above 0 there is always a target.
  if (lp.failure.what == lpfailure::kind::negativestock || lp.failure.what == lpfailure::kind::notarget) {
    // A fresh lpfailure counts as no failure, and whynone then gives the empty string. The reset
    // must come before the wording, or the caller would get a reason for a model it is told to
    // accept.
    lp.failure = lpfailure();
  }
  lp.whynone = whynone(lp.failure, names);
  return lp;
}

optimumfigures solveoptimum(const modelnames& names, const planningproblem& problem,
                            const lpsettings& settings) {
  optimumfigures lp;
  lp.computed = true;
  // The failure may be a refused model or a search that ended without a certificate. planmodel
  // separates the two by invalidmodel() to choose the exit status when simplex was asked for.
  lp.failure = solveplanninglp(problem.techniques, problem.targets, problem.resources, settings,
                               lp.optimum);
  lp.whynone = whynone(lp.failure, names);
  return lp;
}

}  // namespace ostrel
