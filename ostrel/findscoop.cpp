// The scoop of a step of the first optimiser: the stocked product and the
// equated-product technique in which a thousandth more of the product gains
// most.
#include <cmath>

#include "ostrel/runstate.h"

namespace ostrel {

// The plain form weighs every technique for every stocked product and sums
// over all T techniques twice per weighing.  This one walks only the column
// of each stocked product's non-zero inputs, techniques upwards, and gives
// the same product and technique:
//  - A technique without an input of j has the gain kSentinelLow, which
//    never passes the strict test against a best that starts there, and
//    only techniques that consume j are candidates for its most productive
//    technique.  So the column holds every candidate, in the plain order.
//  - The use and the loss depend on j alone: each is summed once per
//    product, the use from the highest technique down, the loss upwards,
//    each term formed as marginalgain forms it.  The loss sum has the
//    column's terms only.  The use sum also adds zero coefficient x
//    intensity terms, which with finite intensities are zeros: a zero
//    leaves a non-zero sum as it is, and the sum, which starts at +0, is
//    never -0 (x + y is -0 only when both are -0), so a zero leaves a zero
//    sum +0 too.  With a non-finite intensity such a term is NaN, and the
//    use is then summed over every technique.
//  - Each technique's main output, multiplier, equated mark, value and loss
//    term are formed once per call rather than once per product.
//  - A product whose most productive technique makes an equated product
//    cannot give the scoop, so its gains are not formed.
int64_t runstate::findscoop(int64_t& technique) {
  const int64_t n = K() + 1;
  if (plainforms || resources.size() != n || multipliers.size() != n ||
      equated.size() != n || intensities.size() != T()) {
    return findscoopplain(technique);
  }
  const int64_t* out = outputindex.data();
  const float* x = intensities.data();
  const float* m = multipliers.data();
  const float* e = equated.data();
  scoopmeasure* measure = scoopmeasures.data();
  bool finite = true;
  for (int64_t t = 0; t < T(); t++) {
    const int64_t o = out[t];
    const float main = mainoutputs.data()[t];
    measure[t] = {main, m[o], e[o], (main * m[o]) * x[t], ((main * x[t]) * kMarginalShare) * m[o]};
    finite = finite && std::isfinite(x[t]);
  }

  int64_t result = firstinput;
  float best = kSentinelLow;
  technique = 1;
  const float* r = resources.data();
  const float* table = techniques.data();
  // Products upwards, then the column's techniques upwards, with a strict
  // test: the first greatest gain wins.
  for (int64_t j = 0; j < n; j++) {
    if (!(r[j] > 0.0f)) continue;
    const column users = columnof(j);
    float mostvalue = 0.0f;
    int64_t most = 1;
    for (int64_t i = 0; i < users.size; i++) {
      const float c = users.coefficient[i];
      if (c < 0.0f) {
        const float value = measure[users.technique[i] - 1].value / (0.0f - c);
        if (value > mostvalue) {
          mostvalue = value;
          most = users.technique[i];
        }
      }
    }
    if (!(e[out[most - 1]] < 1.0f)) continue;

    // Net use of j, summed from the highest technique down.
    float use = 0.0f;
    if (finite) {
      for (int64_t i = users.size - 1; i >= 0; i--) {
        const float term = users.coefficient[i] * x[users.technique[i] - 1];
        use = term + use;
      }
    } else {
      for (int64_t t = T(); t >= 1; t--) {
        const float term = table[((t - 1) * 2 + 1) * n + j] * x[t - 1];
        use = term + use;
      }
    }
    const float step = use * kMarginalShare;
    // Output value of every technique with an input of j, summed upwards.
    float loss = 0.0f;
    for (int64_t i = 0; i < users.size; i++) {
      loss = measure[users.technique[i] - 1].loss + loss;
    }
    for (int64_t i = 0; i < users.size; i++) {
      const scoopmeasure& s = measure[users.technique[i] - 1];
      if (!(s.equated > 0.0f)) continue;
      const float extra = (s.main * step) / users.coefficient[i];
      const float gain = s.multiplier * extra;
      const float g = gain - loss;
      if (g > best) {
        best = g;
        result = j;
        technique = users.technique[i];
      }
    }
  }
  return result;
}

int64_t runstate::findscoopplain(int64_t& technique) {
  int64_t result = firstinput;
  float best = kSentinelLow;
  technique = 1;
  // Products upwards, then techniques upwards, with a strict test: the first
  // greatest gain wins.
  for (int64_t j = 0; j <= K(); j++) {
    if (!(resources[j] > 0.0f)) continue;
    int64_t m = mostproductivetechniqueforplain(j);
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

}  // namespace ostrel
