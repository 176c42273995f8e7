// The program's loading and its method, timed apart.
#include <chrono>
#include <vector>

#include "bench/ceilingwork.h"
#include "ostrel/ostrel.h"
#include "program/rf.h"
#include "setup/csvtable.h"
#include "setup/planningproblem.h"

namespace ostrel {
namespace {

// Seconds on the steady clock, which is never set back; its zero point is arbitrary, so only the
// difference of two calls means anything.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

runtimes timerun(const std::string& techniquepath, const std::string& targetpath,
                 const std::string& resourcepath) {
  // The paths must stay at positions 1 to 3, matching the numbers passed to rf below.
  const std::vector<std::string> args = {"ostrel_ceiling", techniquepath, targetpath,
                                         resourcepath};
  runtimes times;
  const double start = now();
  csvtable techniquetable, targettable, resourcetable;
  rf(1, args, techniquetable);
  rf(2, args, targettable);
  rf(3, args, resourcetable);
  planningproblem problem = setupproblem(techniquetable, targettable, resourcetable);
  const double loaded = now();
  // Set outside this function's own scope and not restored, so the choice outlasts the call.
  optimiser = optimisers::elvards;
  // A failed initial search still gives times; any other exception leaves without a result.
  try {
    ostrelmethod(problem.techniques, problem.targets, problem.resources, problem.multipliers,
                 problem.intensities);
  } catch (const initialsearchfailed&) {
  }
  times.load = loaded - start;
  // With start 10, loaded 12.5 and now 20, load is 2.5 and method 7.5.
  times.method = now() - loaded;
  return times;
}

}  // namespace ostrel
