// Stock of each product left at the current intensities.
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::getavailability() {
  for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
    availability[j] = resources[j];
  }
  // Techniques upwards: each technique's use is added in turn.
  for (int64_t t = 1; t <= T(); t++) {
    for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
      float use = techniques(t, 1, j) * intensities[t];
      availability[j] = use + availability[j];
    }
  }
}

}  // namespace ostrel
