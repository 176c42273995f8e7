#include <string>

#include "setup/modelnames.h"
#include "setup/planfigures.h"
#include "warnings/warnings.h"

namespace ostrel {

void warnzerooutput(const modelnames& names, const planningproblem& problem,
                    const planfigures& figures, warninglog& log) {
  const warninglog::kind kind = warninglog::kind::zerooutput;
  const array1<float>& targets = problem.targets;
  for (int64_t j = 0; j <= targets.hi(); j++) {
    // Under the net balance a target can be met from the stock.
    const bool delivered = figures.netbalance ? figures.level[j] > 0.0f : figures.output[j] > 0.0f;
    if (!(targets[j] > 0.0f) || delivered) continue;
    // Past the cap only the count is wanted, not the name.
    if (!log.room(kind)) {
      log.addunshown(kind, 1);
      continue;
    }
    log.add(kind, "warning: " +
                      shownname(names.product(j)) +
                      " (product " + std::to_string(j + 1) +
                      (figures.netbalance ? ") has a target but the plan delivers none of it"
                                          : ") has a target but the plan makes none of it"));
  }
}

}  // namespace ostrel
