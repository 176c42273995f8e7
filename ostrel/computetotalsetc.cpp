// Totals of the current plan and the marks of the equated products.
#include <vector>

#include "ostrel/runstate.h"

namespace ostrel {

void runstate::computetotalsetc() {
  // Techniques upwards; only a technique's output of its own product counts
  // (mainoutputs[t], kept from the table).
  if (parts() == 1 || !outputsupwards || !sizedforranges()) {
    totals.fill(0.0f);
    for (int64_t t = 1; t <= T(); t++) {
      int64_t j = outputindex[t];
      float term = mainoutputs[t] * intensities[t];
      totals[j] = term + totals[j];
    }
  } else {
    // The makers of each product are adjacent: a thread that takes a range
    // of techniques, moved on past the makers of the product its range
    // starts in, sums every product it touches whole and in order.
    float* total = totals.data();
    const auto o = outputindex.unchecked<1>();
    const auto main = mainoutputs.unchecked<1>();
    const auto x = intensities.unchecked<1>();
    shareranges(0, K() + 1, [&](int64_t from, int64_t to, int) {
      for (int64_t j = from; j < to; j++) total[j] = 0.0f;
    });
    auto whole = [&](int64_t t) {
      while (t > 1 && t <= T() && o[t] == o[t - 1]) t++;
      return t;
    };
    shareranges(1, T() + 1, [&](int64_t from, int64_t to, int) {
      for (int64_t t = whole(from), end = whole(to); t < end; t++) {
        const int64_t j = o[t];
        const float term = main[t] * x[t];
        total[j] = term + total[j];
      }
    });
  }

  // Products upwards; on equal totals the first stays, which makes no
  // difference to the value.
  float lowesttargettotal = kSentinelHigh;
  if (parts() == 1 || targets.lo() != 0 || targets.size() != K() + 1) {
    for (int64_t j = 0; j <= K(); j++) {
      if (targets[j] > 0.0f && totals[j] < lowesttargettotal) lowesttargettotal = totals[j];
    }
  } else {
    // Each thread scans a range of products upwards; their lowest totals,
    // taken in the ranges' order by the same strict test, are the lowest
    // the whole scan finds, the same first one among equals.
    const float* target = targets.data();
    const float* total = totals.data();
    std::vector<float> lowests(static_cast<size_t>(parts()), kSentinelHigh);
    shareranges(0, K() + 1, [&](int64_t from, int64_t to, int p) {
      float lowest = kSentinelHigh;
      for (int64_t j = from; j < to; j++) {
        if (target[j] > 0.0f && total[j] < lowest) lowest = total[j];
      }
      lowests[static_cast<size_t>(p)] = lowest;
    });
    for (float lowest : lowests) {
      if (lowest < lowesttargettotal) lowesttargettotal = lowest;
    }
  }

  // The difference is taken in double so that it is not rounded back to a
  // float before the strict test.
  const float* total = totals.data();
  float* marks = equated.data();
  shareranges(0, K() + 1, [&](int64_t from, int64_t to, int) {
    for (int64_t j = from; j < to; j++) {
      double d = static_cast<double>(total[j]) - static_cast<double>(lowesttargettotal);
      marks[j] = (d > -kEquatedWithin && d < kEquatedWithin) ? 1.0f : 0.0f;
    }
  });
}

}  // namespace ostrel
