// The unit settings and the failures the optimiser reports.
#include "ostrel/ostrel.h"

#include <cstdio>
#include <string>
#include <utility>

namespace ostrel {

// Holds the settings shared by the whole process and words the two failures. Both the constructor
// of invalidmodel and its line() go through invalidmodelline, so what() and the named line differ
// only in the name.
optimisers optimiser = optimisers::ostrels;
// ostrelmethod sets this to kStartStepsize on each run, once the model has passed its checks, and
// the search then decays it.
float stepsize = 0.1f;

namespace {

// The one wording of each reason; `name`, when there is one, names the
// technique or the product concerned.
std::string invalidmodelline(invalidmodel::reason why, int64_t got, int64_t products,
                             int64_t technique, const std::optional<std::string>& name) {
  // Used only by the technique and first target reasons; the two count reasons ignore it.
  const std::string named = name ? " (" + *name + ")" : std::string();
  switch (why) {
    case invalidmodel::reason::targetcount:
      return "invalid model: the target table gives " + std::to_string(got) +
             " products, the technique table " + std::to_string(products);
    case invalidmodel::reason::resourcecount:
      return "invalid model: the resource table gives " + std::to_string(got) +
             " products, the technique table " + std::to_string(products);
    case invalidmodel::reason::nooutput:
      return "invalid model: technique " + std::to_string(technique) + named +
             " has no output: none of its output rows holds a positive number";
    case invalidmodel::reason::firsttarget:
      return "invalid model: the target of the first product" + named +
             " is not positive; every target is measured relative to it";
  }
  // Reached only by a value outside the enumerators, since each case returns.
  return "invalid model";
}

std::string initialsearchtext(int64_t trys) {
  char count[32];
  // Padded on the left to 12 characters, so 10001 gets seven spaces; longer counts are not cut.
  std::snprintf(count, sizeof count, "%12lld", static_cast<long long>(trys));
  return std::string("after ") + count + " trys could not find initial resolving multipliers";
}

}  // namespace

// The base is built before the members, so the text is formed from the parameters.
invalidmodel::invalidmodel(reason why, int64_t got, int64_t products, int64_t technique)
    : std::runtime_error(invalidmodelline(why, got, products, technique, std::nullopt)),
      why(why),
      got(got),
      products(products),
      technique(technique) {}

// Worded afresh from the stored fields, so a catcher that knows the names can add one.
std::string invalidmodel::line(const std::optional<std::string>& name) const {
  return invalidmodelline(why, got, products, technique, name);
}

initialsearchfailed::initialsearchfailed(int64_t trys, std::vector<int64_t> starved,
                                         bool lastattempt)
    : std::runtime_error(initialsearchtext(trys)),
      trys(trys),
      starved(std::move(starved)),
      lastattempt(lastattempt) {}

}  // namespace ostrel
