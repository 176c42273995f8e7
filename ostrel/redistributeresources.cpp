// Handing the spare stock of every product to its most valuable users.
#include <cmath>

#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// A raised technique takes this share of what its scarcest input allows.
constexpr float kRaiseShare = 0.5f;

}  // namespace

// The plain form spends T x (K + 1) on every product with spare stock.  This
// one differs in three places, each giving the same bits:
//  - A technique's output value does not depend on the product being handed
//    out, so it is summed once per call, over the technique's non-zero
//    outputs only.  A term left out is a zero output times a finite
//    multiplier, a zero; with a non-finite multiplier somewhere every sum
//    runs over all products instead.  The sum can then differ from the
//    plain one only in the sign of a zero, and values are only compared.
//  - The best value is the greatest value among the product's users, and 0
//    as well when some technique does not use the product (its entry in
//    consumervalues is 0).  Ties and NaN do not depend on the scan order:
//    a strict test never takes NaN, and equal values are only compared for
//    equality.  When the best value is 0 and there are non-users, every
//    technique whose entry is 0 is raised, users and non-users in turn.
//  - raisetechnique walks only the raised technique's inputs.
void runstate::redistributeresources() {
  const int64_t n = K() + 1;
  if (availability.size() != n || resources.size() != n || multipliers.size() != n) {
    return redistributeresourcesplain();
  }
  const float* table = techniques.data();
  const float* m = multipliers.data();
  bool finite = true;
  for (int64_t j = 0; j < n; j++) finite = finite && std::isfinite(m[j]);

  float* value = techniquevalues.data();
  const int64_t* ostart = outputstart.data();
  const int32_t* oproducts = outputproducts.data();
  for (int64_t t = 1; t <= T(); t++) {
    const float* o = table + (t - 1) * 2 * n;
    // Products upwards from 0, as the plain form sums outputvalues.
    float sum = 0.0f;
    if (finite) {
      for (int64_t i = ostart[t - 1]; i < ostart[t]; i++) {
        const int64_t j = oproducts[i];
        sum = sum + o[j] * m[j];
      }
    } else {
      for (int64_t j = 0; j < n; j++) sum = sum + o[j] * m[j];
    }
    value[t - 1] = sum;
  }
  getavailability();

  const float* a = availability.data();
  const int64_t* ustart = userstart.data();
  const int32_t* u = users.data();
  int64_t lastproduct = -1;
  // Products upwards: each raise lowers the availabilities that the later
  // products see.
  for (int64_t k = 0; k < n; k++) {
    if (!(a[k] > 0.0f)) continue;
    lastproduct = k;
    const int64_t first = ustart[k], last = ustart[k + 1];
    float bestvalue = -kLargestFloat;
    for (int64_t i = first; i < last; i++) {
      if (value[u[i] - 1] > bestvalue) bestvalue = value[u[i] - 1];
    }
    const bool nonusers = last - first < T();
    if (nonusers && 0.0f > bestvalue) bestvalue = 0.0f;

    if (nonusers && bestvalue == 0.0f) {
      // Techniques upwards; the users list is walked alongside.
      int64_t i = first;
      for (int64_t t = 1; t <= T(); t++) {
        float consumervalue = 0.0f;
        if (i < last && u[i] == t) {
          consumervalue = value[t - 1];
          i++;
        }
        if (consumervalue == bestvalue) raisetechnique(t);
      }
    } else {
      for (int64_t i = first; i < last; i++) {
        if (value[u[i] - 1] == bestvalue) raisetechnique(u[i]);
      }
    }
  }

  // consumervalues as the plain form leaves it: the entries for the last
  // product handed out.
  if (lastproduct >= 0) {
    consumervalues.fill(0.0f);
    for (int64_t i = ustart[lastproduct]; i < ustart[lastproduct + 1]; i++) {
      consumervalues[u[i]] = value[u[i] - 1];
    }
  }
}

// Headroom keeps the plain form's contents: the cap everywhere but at the
// inputs of the technique raised last.  The smallest headroom is the same
// whichever way it is scanned: no headroom is -0 (0 - x is +0 for x = ±0), a
// strict test never takes NaN, and equal non-zero floats are equal bits.
void runstate::raisetechnique(int64_t t) {
  const int64_t n = K() + 1;
  const float* c = techniques.data() + ((t - 1) * 2 + 1) * n;
  float* a = availability.data();
  float* h = headroom.data();
  const int64_t* start = inputstart.data();
  const int32_t* products = inputproducts.data();
  const float* coefficients = inputcoefficients.data();
  const bool dense = denseinputs(t);

  float smallest = kLargestFloat;
  if (dense) {
    for (int64_t j = 0; j < n; j++) {
      h[j] = c[j] == 0.0f ? kHeadroomCap : 0.0f - a[j] / c[j];
    }
    for (int64_t j = n - 1; j >= 0; j--) {
      if (h[j] < smallest) smallest = h[j];
    }
  } else {
    if (headroomtechnique == 0) {
      headroom.fill(kHeadroomCap);
    } else {
      for (int64_t i = start[headroomtechnique - 1]; i < start[headroomtechnique]; i++) {
        h[products[i]] = kHeadroomCap;
      }
    }
    for (int64_t i = start[t - 1]; i < start[t]; i++) {
      const int64_t j = products[i];
      h[j] = 0.0f - a[j] / coefficients[i];
      if (h[j] < smallest) smallest = h[j];
    }
    // A product t does not use has the cap.
    if (start[t] - start[t - 1] < n && kHeadroomCap < smallest) smallest = kHeadroomCap;
  }
  headroomtechnique = t;

  float increment = smallest * kRaiseShare;
  intensities[t] = intensities[t] + increment;
  // A zero coefficient times a finite increment adds a zero: only the inputs
  // are walked unless the increment is infinite.
  if (dense || !std::isfinite(increment)) {
    for (int64_t j = 0; j < n; j++) a[j] = c[j] * increment + a[j];
  } else {
    for (int64_t i = start[t - 1]; i < start[t]; i++) {
      const int64_t j = products[i];
      a[j] = coefficients[i] * increment + a[j];
    }
  }
}

void runstate::redistributeresourcesplain() {
  if (outputvalues.elementcount() == 0 && T() > 0) {
    outputvalues = array2<float>("outputvalues", 1, T(), 0, K());
  }
  for (int64_t t = 1; t <= T(); t++) {
    for (int64_t j = 0; j <= K(); j++) {
      outputvalues(t, j) = techniques(t, 0, j) * multipliers[j];
    }
  }
  getavailabilityplain();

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
      headroomtechnique = t;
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
