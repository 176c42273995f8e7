// The unit settings and the failures the optimiser reports.
#include "ostrel/ostrel.h"

#include <cstdio>
#include <string>
#include <utility>

namespace ostrel {

optimisers optimiser = optimisers::ostrels;
float stepsize = 0.1f;

namespace {

std::string invalidmodeltext(invalidmodel::reason why, int64_t got, int64_t products,
                             int64_t technique) {
  switch (why) {
    case invalidmodel::reason::targetcount:
      return "invalid model: the target vector has " + std::to_string(got) +
             " entries, the technique table " + std::to_string(products) + " products";
    case invalidmodel::reason::resourcecount:
      return "invalid model: the resource vector has " + std::to_string(got) +
             " entries, the technique table " + std::to_string(products) + " products";
    case invalidmodel::reason::nooutput:
      return "invalid model: technique " + std::to_string(technique) +
             " has no positive output";
    case invalidmodel::reason::firsttarget:
      return "invalid model: the target of the first product is not positive";
  }
  return "invalid model";
}

std::string initialsearchtext(int64_t trys) {
  char count[32];
  std::snprintf(count, sizeof count, "%12lld", static_cast<long long>(trys));
  return std::string("after ") + count + " trys could not find initial resolving multipliers";
}

}  // namespace

invalidmodel::invalidmodel(reason why, int64_t got, int64_t products, int64_t technique)
    : std::runtime_error(invalidmodeltext(why, got, products, technique)),
      why(why),
      got(got),
      products(products),
      technique(technique) {}

initialsearchfailed::initialsearchfailed(int64_t trys, std::vector<int64_t> starved,
                                         bool lastattempt)
    : std::runtime_error(initialsearchtext(trys)),
      trys(trys),
      starved(std::move(starved)),
      lastattempt(lastattempt) {}

}  // namespace ostrel
