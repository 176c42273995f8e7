// Reusing one attempt's hand-out of the stocks in the attempts of the
// initial search after it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// What one rounding errs by at most, relatively, for a normal result.
constexpr double kUnitRoundoff = 0x1p-24;
// Multipliers and output coefficients between these keep every term of a
// technique's value, and the value, normal and finite.
constexpr float kLeastInRange = 0x1p-60f;
constexpr float kMostInRange = 0x1p60f;
// A record stops serving once the drift it allows for reaches this.
constexpr double kMostDrift = 0.25;
// Covers the rounding of the gaps and the threshold, formed in double.
constexpr double kGapSlack = 1e-12;

bool inrange(float x) { return x >= kLeastInRange && x <= kMostInRange; }

// Every multiplier of the run in range and every technique's value above 0
// and finite, the ranges tested on the run's threads.
bool valuesinrange(const runstate& run) {
  const float* m = run.multipliers.data();
  const float* v = run.techniquevalues.data();
  return run.everyrange(0, run.multipliers.size(), [m](int64_t from, int64_t to) {
           bool ok = true;
           for (int64_t j = from; j < to; j++) ok &= inrange(m[j]);
           return ok;
         }) &&
         run.everyrange(0, run.techniquevalues.size(), [v](int64_t from, int64_t to) {
           bool ok = true;
           for (int64_t t = from; t < to; t++) ok &= v[t] > 0.0f && v[t] <= kLargestFloat;
           return ok;
         });
}

}  // namespace

// Once every raise factor is exactly 1, an attempt changes the multipliers
// only by dividing all of them by their mean, and with the same techniques
// raised for every product handed out, the hand-out gives the same bits:
// it starts from zero intensities and the stocks, and its raises read
// availabilities and coefficients, never the multipliers.  By induction
// over the products, the same products are then handed out as well.
//
// So the record of an attempt serves a later one when each product it
// handed out would be given to the same techniques: the users whose value
// is the greatest, which is above 0 (every value is), so the non-users'
// zero plays no part.  A product given to several techniques, or close to
// a tie, is checked against the values as they are now.  The others keep
// their greatest user while the values cannot have moved far enough: with
// every multiplier and output coefficient in range, each term of a value
// and the value stay normal; n renormalisations move each multiplier by a
// factor common to all within (1 +- u)^n (u = 2^-24), so the exact values
// by the common factor within the same; and a value as summed from k terms
// errs from the exact one by at most gamma = k u / (1 - k u).  Then for the
// technique raised, b, and another user, r, the ratio of their values now
// is at least their ratio g in the record times (1 - 2 n u)(1 - 4 gamma)
// >= g (1 - x), x = 2 n u + 4 gamma, which is above 1 once g >= 1 + 2 x
// and x < 1/4.
bool runstate::reusehandout() {
  if (!handout.kept || !reusehandouts || plainforms) return false;
  const double age = static_cast<double>(trys - handout.attempt);
  const double drift = 2.0 * age * kUnitRoundoff + handout.rounding;
  computetechniquevalues();
  if (!(drift < kMostDrift) || !valuesinrange(*this)) {
    handout.kept = false;
    return false;
  }
  const double threshold = (1.0 + 2.0 * drift) * (1.0 + kGapSlack);
  const auto value = techniquevalues.unchecked<1>();
  const auto ustart = index.userstart.unchecked<0>();
  const auto u = index.users.unchecked<0>();
  for (const int32_t i : handout.bygap) {
    if (!(handout.gap[static_cast<size_t>(i)] < threshold)) break;
    // The users with the greatest value now, upwards, as the scan raises
    // them, against those the record raised.
    const int64_t k = handout.products[static_cast<size_t>(i)];
    float best = -kLargestFloat;
    for (int64_t e = ustart[k]; e < ustart[k + 1]; e++) {
      if (value[u[e]] > best) best = value[u[e]];
    }
    int64_t r = handout.raisedstart[static_cast<size_t>(i)];
    const int64_t end = handout.raisedstart[static_cast<size_t>(i) + 1];
    bool same = best > 0.0f;
    for (int64_t e = ustart[k]; same && e < ustart[k + 1]; e++) {
      if (value[u[e]] != best) continue;
      same = r < end && handout.raised[static_cast<size_t>(r)] == u[e];
      r++;
    }
    if (!same || r != end) {
      handout.kept = false;
      return false;
    }
  }
  std::memcpy(intensities.data(), handout.intensities.data(),
              handout.intensities.size() * sizeof(float));
  std::memcpy(availability.data(), handout.availability.data(),
              handout.availability.size() * sizeof(float));
  lastredistribution = handout.last;
  availabilitynotnegative = handout.notnegative;
  reusedhandouts++;
  return true;
}

void runstate::keephandout() {
  const bool recorded = handout.recording;
  handout.recording = false;
  handout.kept = false;
  if (!recorded || !valuesinrange(*this)) return;
  const auto ostart = index.outputstart.unchecked<1>();
  const auto ocoefficients = index.outputcoefficients.unchecked<0>();
  int64_t terms = 0;
  for (int64_t t = 1; t <= T(); t++) terms = std::max(terms, ostart[t + 1] - ostart[t]);
  for (int64_t e = 0; e < index.outputcoefficients.size(); e++) {
    if (ocoefficients[e] != 0.0f && !inrange(ocoefficients[e])) return;
  }
  const double ku = static_cast<double>(terms) * kUnitRoundoff;
  if (!(ku < 0.01)) return;
  handout.rounding = 4.0 * ku / (1.0 - ku);

  const auto value = techniquevalues.unchecked<1>();
  const auto ustart = index.userstart.unchecked<0>();
  const auto u = index.users.unchecked<0>();
  const size_t handedout = handout.products.size();
  handout.raisedstart.push_back(static_cast<int64_t>(handout.raised.size()));
  handout.gap.assign(handedout, HUGE_VAL);
  // reusehandout looks at the gaps below its threshold, which stays below
  // this while the drift is below kMostDrift: no larger gap is ever looked
  // at, and none is listed.
  const double looked = (1.0 + 2.0 * kMostDrift) * (1.0 + kGapSlack);
  std::vector<std::pair<double, int32_t>> near;
  for (size_t i = 0; i < handedout; i++) {
    const int64_t first = handout.raisedstart[i];
    if (handout.raisedstart[i + 1] - first != 1) {
      handout.gap[i] = 1.0;
    } else {
      const int32_t b = handout.raised[static_cast<size_t>(first)];
      const int64_t k = handout.products[i];
      double other = 0.0;
      for (int64_t e = ustart[k]; e < ustart[k + 1]; e++) {
        if (u[e] != b) other = std::max(other, static_cast<double>(value[u[e]]));
      }
      if (other > 0.0) handout.gap[i] = static_cast<double>(value[b]) / other;
    }
    if (handout.gap[i] < looked) near.emplace_back(handout.gap[i], static_cast<int32_t>(i));
  }
  // Equal gaps may come in any order: a record serves only when every gap
  // looked at passes.
  std::sort(near.begin(), near.end());
  handout.bygap.clear();
  for (const auto& [gap, i] : near) handout.bygap.push_back(i);
  handout.intensities.assign(intensities.data(), intensities.data() + intensities.size());
  handout.availability.assign(availability.data(), availability.data() + availability.size());
  handout.last = lastredistribution;
  handout.notnegative = availabilitynotnegative;
  handout.attempt = trys;
  handout.kept = true;
}

}  // namespace ostrel
