// The first inner optimiser: re-equates the multiplier of the donor's product
// and shifts intensity from the donor to a recipient technique.
#include "ostrel/runstate.h"

namespace ostrel {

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

  int64_t recipienttechnique = findrecipient(scoopproduct);

  intensities[donortechnique] = intensities[donortechnique] + intensityshift;
  intensities[recipienttechnique] = intensities[recipienttechnique] - intensityshift;
}

}  // namespace ostrel
