// The first inner optimiser: re-equates the multiplier of the donor's product
// and shifts intensity from the donor to a recipient technique.
#include "ostrel/runstate.h"

namespace ostrel {

int64_t runstate::findscoop(int64_t& technique) {
  int64_t result = firstinput;
  float best = kSentinelLow;
  technique = 1;
  // Products upwards, then techniques upwards, with a strict test: the first
  // greatest gain wins.
  for (int64_t j = 0; j <= K(); j++) {
    if (!(resources[j] > 0.0f)) continue;
    int64_t m = mostproductivetechniquefor(j);
    int64_t mout = outputindex[m];
    for (int64_t s = 1; s <= T(); s++) {
      if (equated[outputindex[s]] > 0.0f) {
        float g = marginalgain(s, j);
        if (g > best && equated[mout] < 1.0f) {
          best = g;
          result = j;
          technique = s;
        }
      }
    }
  }
  return result;
}

void runstate::ostrelsoptimiser() {
  int64_t scooptechnique = 1;
  int64_t scoopproduct = findscoop(scooptechnique);
  int64_t donortechnique = mostproductivetechniquefor(scoopproduct);
  float a = mpp(scooptechnique, scoopproduct);
  float b = mpp(donortechnique, scoopproduct);
  int64_t donoroutput = outputindex[donortechnique];
  multipliers[donoroutput] = (multipliers[outputindex[scooptechnique]] * a) / b;
  int64_t scoopoutput = outputindex[scooptechnique];

  // Multipliers of the equated products, upwards, the one just written
  // included.
  float v = 0.0f;
  for (int64_t k = 0; k <= multipliers.hi(); k++) {
    float term = multipliers[k] * equated[k];
    v = term + v;
  }
  float equatedvalueratio = v / multipliers[donoroutput];
  float outputshift = ((totals[donoroutput] - totals[scoopoutput]) * (equatedvalueratio * -1.0f)) /
                      (equatedvalueratio + 1.0f);
  float intensityshift = outputshift / (0.0f - mpp(donortechnique, scoopproduct));

  // Techniques upwards with a strict test on the masked value: a technique
  // whose product is not equated compares as 0, but its own mpp is kept.
  float bestmpp = kSentinelLow;
  int64_t recipienttechnique = 1;
  for (int64_t t = 1; t <= T(); t++) {
    float y = mpp(t, scoopproduct);
    if (equated[outputindex[t]] * y > bestmpp) {
      bestmpp = y;
      recipienttechnique = t;
    }
  }

  intensities[donortechnique] = intensities[donortechnique] + intensityshift;
  intensities[recipienttechnique] = intensities[recipienttechnique] - intensityshift;
}

}  // namespace ostrel
