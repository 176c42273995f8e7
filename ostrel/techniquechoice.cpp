// Measures of how well the techniques use a product under the current plan
// and multipliers, for the first optimiser.
#include "ostrel/runstate.h"

namespace ostrel {

// Only a technique that consumes j is weighed, so the column of j's
// non-zero inputs, techniques upwards, holds every candidate in the plain
// form's order; each value is formed from the same operands in the same
// order.
int64_t runstate::mostproductivetechniquefor(int64_t j) const {
  const int64_t n = K() + 1;
  if (plainforms || multipliers.size() != n || intensities.size() != T()) {
    return mostproductivetechniqueforplain(j);
  }
  const column users = columnof(j);
  const int64_t* out = outputindex.data();
  const float* main = mainoutputs.data();
  const float* m = multipliers.data();
  const float* x = intensities.data();
  float best = 0.0f;
  int64_t result = 1;
  for (int64_t i = 0; i < users.size; i++) {
    const float c = users.coefficient[i];
    if (c < 0.0f) {
      const int64_t t = users.technique[i];
      const float value = ((main[t - 1] * m[out[t - 1]]) * x[t - 1]) / (0.0f - c);
      if (value > best) {
        best = value;
        result = t;
      }
    }
  }
  return result;
}

int64_t runstate::mostproductivetechniqueforplain(int64_t j) const {
  // Techniques upwards with a strict test: ties go to the lower technique,
  // and only a value above 0 is chosen.
  float best = 0.0f;
  int64_t result = 1;
  for (int64_t t = 1; t <= T(); t++) {
    float c = coefficient(t, 1, j);
    if (c < 0.0f) {
      int64_t o = outputindex[t];
      float value = ((coefficient(t, 0, o) * multipliers[o]) * intensities[t]) / (0.0f - c);
      if (value > best) {
        best = value;
        result = t;
      }
    }
  }
  return result;
}

float runstate::mpp(int64_t t, int64_t j) const {
  float c = coefficient(t, 1, j);
  if (c != 0.0f) return coefficient(t, 0, outputindex[t]) / c;
  return kSentinelLow;
}

float runstate::marginalgain(int64_t t, int64_t j) const {
  float c = coefficient(t, 1, j);
  if (c == 0.0f) return kSentinelLow;

  // Net use of j, summed from the highest technique down.
  float use = 0.0f;
  for (int64_t s = T(); s >= 1; s--) {
    float term = coefficient(s, 1, j) * intensities[s];
    use = term + use;
  }
  float step = use * kMarginalShare;
  int64_t o = outputindex[t];
  float extra = (coefficient(t, 0, o) * step) / c;
  float gain = multipliers[o] * extra;

  // Output value of every user of j, t included, summed upwards.
  float loss = 0.0f;
  for (int64_t s = 1; s <= T(); s++) {
    if (coefficient(s, 1, j) != 0.0f) {
      int64_t os = outputindex[s];
      float term = ((coefficient(s, 0, os) * intensities[s]) * kMarginalShare) * multipliers[os];
      loss = term + loss;
    }
  }
  return gain - loss;
}

}  // namespace ostrel
