// The writers of a plan: the six-line report, the summary for a person that
// --explain adds, and the JSON document of --format=json.
#ifndef OSTREL_WRITERS_WRITERS_H_
#define OSTREL_WRITERS_WRITERS_H_

#include <limits>
#include <string>

#include "ostrel/ostrel.h"
#include "setup/modelnames.h"
#include "setup/planfigures.h"
#include "setup/planningproblem.h"
#include "setup/runoptions.h"
#include "setup/shortestfloat.h"

namespace ostrel {

// The optimum of the planning problem's linear program, as far as the run
// computed it: under the simplex optimiser always, under the method's with
// --explain.
struct optimumfigures {
  bool computed = false;
  lpfailure failure;  // when computed: why there is no certified optimum
  lpoptimum optimum;  // when computed and failure.ok()
  // The line that says why there is no optimum, naming the cell or the
  // technique; empty when there is one.
  std::string whynone;
  // Under the first-order optimiser, `optimum` stays empty: the run's best
  // certified bounds, its plan and prices are here instead.
  bool firstorder = false;
  pdhgoptimum bounds;
  // Under the method with --explain: the bound on the optimum that the
  // plan's own valuations prove (NaN when there is none to compute), and
  // whether the simplex was left out because the model has more than
  // kSimplexProducts products.
  double valuationbound = std::numeric_limits<double>::quiet_NaN();
  bool toolarge = false;

  bool certified() const { return computed && failure.ok() && !firstorder; }
  bool bounded() const { return computed && failure.ok() && firstorder; }
};

// Above this many products --explain under the method does not run the
// simplex (about 30 s with the robust dual simplex at 43,000 products, and
// growing as the 2.5th power of the size): the bound from the plan's own
// valuations stands in for the optimum.
constexpr int64_t kSimplexProducts = 20000;

// Appends the six-line report to `out`: "intensities", the technique names,
// their intensities, "odvs", the product names, their valuations.  On a
// rangecheckerror `out` holds what was written before it.
void writereport(const modelnames& names, const planningproblem& problem,
                 std::string& out);

// A number as the report writes it: fixed point, five decimals, at least 12
// characters, right-aligned.
void appendreportnumber(std::string& out, float x);

// Everything a finished run leaves to be told.
struct finishedrun {
  const modelnames& names;
  const planningproblem& problem;  // intensities and valuations as the run left them
  const planfigures& figures;
  const runresult& result;
  const runoptions& options;
  const optimumfigures& lp;
};

// Appends the summary that follows the report: how the run ended, the plan's
// level, and the tables of products by level, binding stocks, stocks left
// idle and techniques at 0, each cut after its first kRowsShown rows.
void writeexplanation(const finishedrun& run, std::string& out);
constexpr int64_t kRowsShown = 10;

// Appends the JSON document of a complete run, ended by a line end.
void writejson(const finishedrun& run, std::string& out);

// The JSON document of a failed run: its exit status as the shell sees it
// and `line`, the line that the report would have been replaced by.  Ended
// by a line end.
std::string jsonfailure(int status, const std::string& line);

// `x` in the shortest form that reads back as the same float; "null" when
// it is not finite.
std::string jsonnumber(float x);
// `x` in the shortest form that reads back as the same double; "null" when
// it is not finite.
std::string jsonnumber(double x);
// `x` in the shortest form that reads back as the same double ("0.95",
// "-1e-09"); "inf", "-inf" or "nan" for a value that is not finite.
std::string shortestdouble(double x);

// `s` as a JSON string, quotes included: quote, backslash and control bytes
// escaped, other bytes as they are.
std::string jsonstring(const std::string& s);

}  // namespace ostrel

#endif  // OSTREL_WRITERS_WRITERS_H_
