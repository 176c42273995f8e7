// The recipient of a step of the first optimiser: the technique whose
// intensity rises by what the donor gives up.
#include "ostrel/runstate.h"

namespace ostrel {

// The plain form weighs all T techniques.  This one weighs the techniques
// with a non-zero input of j exactly as the plain form does, and passes over
// the runs of techniques between them at once.  Such a technique's mpp is
// kSentinelLow, so it enters the comparison as 0 x kSentinelLow = -0 when
// its product is not equated and as kSentinelLow when it is, and stores
// kSentinelLow.  Over a run of them, with the best mpp kept so far b:
//  - b >= 0 (-0 too): none passes, as neither -0 nor kSentinelLow is
//    above b;
//  - b below kSentinelLow: the first passes, whatever its product (-0 and
//    kSentinelLow are both above b), and b becomes kSentinelLow;
//  - b < 0 from then on: every technique of the run whose product is not
//    equated passes in turn, so the last of them is the one kept; those
//    whose product is equated enter as kSentinelLow and do not pass.
// This holds when every equated mark is 0 (a mark of -0 gives +0, which
// compares the same) or 1, as computetotalsetc writes them; with any other
// mark the plain form runs.
int64_t runstate::findrecipient(int64_t j) {
  const int64_t n = K() + 1;
  if (plainforms || equated.size() != n) return findrecipientplain(j);
  const int64_t* out = outputindex.data();
  const float* e = equated.data();
  int32_t* last = lastnotequated.data();
  last[0] = 0;
  for (int64_t t = 1; t <= T(); t++) {
    const float mark = e[out[t - 1]];
    if (!(mark == 0.0f || mark == 1.0f)) return findrecipientplain(j);
    last[t] = mark == 0.0f ? static_cast<int32_t>(t) : last[t - 1];
  }

  float bestmpp = kSentinelLow;
  int64_t recipienttechnique = 1;
  // The techniques from..to-1, none with an input of j.
  auto passover = [&](int64_t from, int64_t to) {
    if (from >= to) return;
    if (bestmpp < kSentinelLow) {
      bestmpp = kSentinelLow;
      recipienttechnique = from;
    }
    if (bestmpp < 0.0f && last[to - 1] >= from) {
      bestmpp = kSentinelLow;
      recipienttechnique = last[to - 1];
    }
  };
  const column users = columnof(j);
  const float* main = mainoutputs.data();
  int64_t next = 1;  // the first technique not yet weighed
  for (int64_t i = 0; i < users.size; i++) {
    const int64_t t = users.technique[i];
    passover(next, t);
    const float y = main[t - 1] / users.coefficient[i];
    if (e[out[t - 1]] * y > bestmpp) {
      bestmpp = y;
      recipienttechnique = t;
    }
    next = t + 1;
  }
  passover(next, T() + 1);
  return recipienttechnique;
}

int64_t runstate::findrecipientplain(int64_t j) const {
  // Techniques upwards with a strict test on the masked value: a technique
  // whose product is not equated compares as 0, but its own mpp is kept.
  float bestmpp = kSentinelLow;
  int64_t recipienttechnique = 1;
  for (int64_t t = 1; t <= T(); t++) {
    float y = mpp(t, j);
    if (equated[outputindex[t]] * y > bestmpp) {
      bestmpp = y;
      recipienttechnique = t;
    }
  }
  return recipienttechnique;
}

}  // namespace ostrel
