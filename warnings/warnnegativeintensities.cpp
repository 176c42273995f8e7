/*
 * Goes through the plan's intensities and logs each technique that runs below zero, naming it by
 * name and position; once the log has no room for this kind, the rest are counted without building
 * their text.
 */
#include <cstdio>
#include <string>

#include "setup/modelnames.h"
#include "setup/planningproblem.h"
#include "warnings/warnings.h"

namespace ostrel {

void warnnegativeintensities(const modelnames& names, const planningproblem& problem,
                             warninglog& log) {
  const warninglog::kind kind = warninglog::kind::negativeintensity;
  const array1<float>& intensities = problem.intensities;
  for (int64_t t = intensities.lo(); t <= intensities.hi(); t++) {
    // Zero, negative zero and NaN all fail this comparison, so none of them is reported.
    if (!(intensities[t] < 0.0f)) continue;
    if (!log.room(kind)) {
      log.addunshown(kind, 1);
      continue;
    }
    char value[64];
    std::snprintf(value, sizeof value, "%.6g", static_cast<double>(intensities[t]));
    log.add(kind, "warning: " +
                      shownname(names.technique(t)) +
                      " (technique " + std::to_string(t) + ") runs at a negative intensity (" +
                      value + "), backwards: the result is not a plan");
  }
}

}  // namespace ostrel
