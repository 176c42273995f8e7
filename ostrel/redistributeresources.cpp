// Handing the spare stock of every product to its most valuable users.
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// A raised technique takes this share of what its scarcest input allows.
constexpr float kRaiseShare = 0.5f;

}  // namespace

void runstate::redistributeresources() {
  for (int64_t t = 1; t <= T(); t++) {
    for (int64_t j = 0; j <= K(); j++) {
      outputvalues(t, j) = techniques(t, 0, j) * multipliers[j];
    }
  }
  getavailability();

  // Products upwards: each raise lowers the availabilities that the later
  // products see.
  for (int64_t k = 0; k <= K(); k++) {
    if (!(availability[k] > 0.0f)) continue;

    consumervalues.fill(0.0f);
    for (int64_t t = 1; t <= T(); t++) {
      if (techniques(t, 1, k) < 0.0f) {
        float value = 0.0f;
        for (int64_t j = 0; j <= K(); j++) {
          value = value + outputvalues(t, j);
        }
        consumervalues[t] = value;
      }
    }

    // Scanned downwards with a strict test; the value found is the same
    // either way, and all techniques that reach it are raised below.
    float bestvalue = -kLargestFloat;
    for (int64_t t = T(); t >= 1; t--) {
      if (consumervalues[t] > bestvalue) bestvalue = consumervalues[t];
    }

    // Tied techniques upwards, each seeing the availabilities left by the
    // ones before it.
    for (int64_t t = 1; t <= T(); t++) {
      if (!(consumervalues[t] == bestvalue)) continue;
      for (int64_t j = 0; j <= K(); j++) {
        float c = techniques(t, 1, j);
        if (c == 0.0f) {
          headroom[j] = kHeadroomCap;
        } else {
          headroom[j] = 0.0f - availability[j] / c;
        }
      }
      // Scanned downwards; a NaN headroom never wins.
      float smallest = kLargestFloat;
      for (int64_t j = K(); j >= 0; j--) {
        if (headroom[j] < smallest) smallest = headroom[j];
      }
      float increment = smallest * kRaiseShare;
      intensities[t] = intensities[t] + increment;
      for (int64_t j = availability.lo(); j <= availability.hi(); j++) {
        float use = techniques(t, 1, j) * increment;
        availability[j] = use + availability[j];
      }
    }
  }
}

}  // namespace ostrel
