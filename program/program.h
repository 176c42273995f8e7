// The program entry: loads the three tables named on the command line, plans
// and writes the report.  The only place that decides what is printed for a
// failure and which exit status ends the process.
#ifndef OSTREL_PROGRAM_PROGRAM_H_
#define OSTREL_PROGRAM_PROGRAM_H_

#include <string>

#include "ostrel/ostrel.h"
#include "program/commandline.h"
#include "setup/planningproblem.h"
#include "writers/writers.h"

namespace ostrel {

// Exit statuses of the program.
constexpr int kExitOk = 0;
constexpr int kExitLoadFailed = 2;  // also a bad option
constexpr int kExitInvalidModel = 3;
constexpr int kExitNoMemory = 4;
constexpr int kExitWriteFailed = 5;
constexpr int kExitNoCertifiedOptimum = 6;  // the simplex optimiser
constexpr int kExitRangeCheck = 201;
constexpr int kExitNoInitialMultipliers = 999;  // the shell sees 231

// Runs the whole program on its command line (options, then the three table
// paths) and returns the exit status.  The report and the line of a failed
// run go to standard output; warnings, option errors and write failures to
// standard error.
int runprogram(int argc, char** argv);

struct csvtable;
struct longmodel;
class modelnames;
class warninglog;

// Solves the linear program of `problem`, whose arrays are as read (before
// the method's run), and words why there is no optimum, naming the cell or
// the technique by its name in `names`.
// REQUIRES: the targets and stocks have one entry per product.
optimumfigures solveoptimum(const modelnames& names, const planningproblem& problem,
                            const lpsettings& settings);

// Solves the linear program of `problem` under `balance` by the
// first-order method until `request` stops it; `failure` and `whynone` as
// solveoptimum's for a model the program cannot take.
optimumfigures solvefirstorder(const modelnames& names, const planningproblem& problem,
                               const pdhgrequest& request, lpbalance balance);

// Whether the linear program can take `problem` at all, without solving it:
// `computed` false, and `failure` and `whynone` set when it cannot.
optimumfigures refuseoptimum(const modelnames& names, const planningproblem& problem,
                             lpbalance balance = lpbalance::stocks);

// The refusals of the linear program that the method shares, in its order
// and words: a target or a coefficient that is not finite, a stock of -inf
// or NaN, a technique that makes a target product using no stock.  Set as
// refuseoptimum sets them.  REQUIRES: checkmodel passes.
optimumfigures refusemethodmodel(const modelnames& names, const planningproblem& problem);


// Plans from three loaded tables: sets up the problem, runs the optimiser and
// appends the report (or the line that says why there is none) to `out`:
// with options.explain followed by the summary, with options.format json the
// JSON document in its place (a failure still appends only its line).
// Unless `warnings` is null, adds to it what the tables of a model that could
// be set up say about themselves (misread numbers, names that disagree),
// when the initial search fails, the products it starved, and after a
// complete run the products with a target that the plan makes none of.
// With an LP file, writes it once the model has passed the optimiser's
// checks, before the run; when it cannot be written, sets `writefailure` to
// the line for standard error and returns kExitWriteFailed without running.
// Once the problem is set up, the technique table keeps only its headers
// (keepheadersonly): its body is in the model.
// Returns the exit status.  runprogram calls it after loading; the fuzzing
// harness calls it on tables parsed from memory.
int planandreport(csvtable& techniquetable, const csvtable& targettable,
                  const csvtable& resourcetable, std::string& out,
                  warninglog* warnings = nullptr, const runoptions& options = {},
                  std::string* writefailure = nullptr);

// The same from a model read from long tables, whose amounts and names it
// takes over (`read` is left emptied).  The warnings about the tables
// themselves are the wide tables' and do not run.
int planlongmodel(longmodel& read, std::string& out, warninglog* warnings = nullptr,
                  const runoptions& options = {}, std::string* writefailure = nullptr);

}  // namespace ostrel

#endif  // OSTREL_PROGRAM_PROGRAM_H_
