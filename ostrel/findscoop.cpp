// The scoop of a step of the first optimiser: the stocked product and the
// equated-product technique in which a thousandth more of the product gains
// most.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "ostrel/float4.h"
#include "ostrel/runstate.h"

namespace ostrel {

namespace {

bool samebits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The most productive technique among a product's users, as
// mostproductivetechniquefor finds it (techniques upwards, the first whose
// value per unit of the product, above 0, is greatest; technique 1 when
// none), `loss`, the users' losses summed upwards onto it, and `use`, the
// users' coefficient x intensity summed downwards onto it, in one pass: the
// two sums are two chains of additions, each in its own order, which the
// processor can run side by side.
// The quotients are formed four at a time: each lane keeps its greatest by
// the same strict test and the first entry where it passed it, so the
// greatest of the lanes is the scan's greatest value (a strict test never
// takes NaN, and equal values are only compared for equality) and the
// lowest entry among the lanes that hold it is where the scan first met
// it.  An entry whose coefficient is not below 0 is masked out; its
// quotient is formed but never taken.  The losses are added one by one in
// entry order, as written.
int32_t mostandsums(const runstate::column& users, const runstate::scooptechnique* bytechnique,
                    const float* x, float& loss, float& use) {
  const int64_t top = users.size - 1;
  float4 greatest = splat(0.0f);
  int4 at = splat(int32_t{-1});
  int4 here{0, 1, 2, 3};
  int64_t i = 0;
  for (; i + 4 <= users.size; i += 4) {
    const runstate::scooptechnique& s0 = bytechnique[users.technique[i] - 1];
    const runstate::scooptechnique& s1 = bytechnique[users.technique[i + 1] - 1];
    const runstate::scooptechnique& s2 = bytechnique[users.technique[i + 2] - 1];
    const runstate::scooptechnique& s3 = bytechnique[users.technique[i + 3] - 1];
    const float4 c = load4(users.coefficient + i);
    const float4 value = float4{s0.value, s1.value, s2.value, s3.value} / (splat(0.0f) - c);
    const int4 above = (c < splat(0.0f)) & (value > greatest);
    greatest = select(above, value, greatest);
    at = select(above, here, at);
    here += 4;
    loss = s0.loss + loss;
    loss = s1.loss + loss;
    loss = s2.loss + loss;
    loss = s3.loss + loss;
    for (int64_t k = top - i; k > top - i - 4; k--) {
      const float term = users.coefficient[k] * x[users.technique[k] - 1];
      use = term + use;
    }
  }
  float mostvalue = 0.0f;
  int64_t mostat = -1;
  for (int l = 0; l < 4; l++) {
    if (greatest[l] > mostvalue) mostvalue = greatest[l];
  }
  for (int l = 0; l < 4; l++) {
    if (at[l] >= 0 && greatest[l] == mostvalue && (mostat < 0 || at[l] < mostat)) mostat = at[l];
  }
  for (; i < users.size; i++) {
    const runstate::scooptechnique& s = bytechnique[users.technique[i] - 1];
    const float c = users.coefficient[i];
    if (c < 0.0f) {
      const float value = s.value / (0.0f - c);
      if (value > mostvalue) {
        mostvalue = value;
        mostat = i;
      }
    }
    loss = s.loss + loss;
    const float term = users.coefficient[top - i] * x[users.technique[top - i] - 1];
    use = term + use;
  }
  return mostat >= 0 ? users.technique[mostat] : 1;
}

}  // namespace

// The plain form weighs every technique for every stocked product and sums
// over all T techniques twice per weighing.  This one gives the same product
// and technique at a cost of the non-zero inputs it has to look at:
//  - A technique without an input of j has the gain kSentinelLow, which
//    never passes the strict test against a best that starts there, and
//    only a technique that consumes j can be its most productive technique.
//    So the column of j's non-zero inputs holds every candidate, and the
//    row of a technique's inputs every product it can be weighed for.
//  - The use of j, its loss and its most productive technique depend on j
//    alone: each is formed once per product, the use from the highest
//    technique down, the loss and the search upwards, each term as the
//    plain form forms it.  The loss sum has the column's terms only.  The
//    use sum also adds zero coefficient x intensity terms, which with
//    finite intensities are zeros: a zero leaves a non-zero sum as it is,
//    and the sum, which starts at +0, is never -0 (x + y is -0 only when
//    both are -0), so a zero leaves a zero sum +0 too.  With a non-finite
//    intensity such a term is NaN, and a NaN term makes the sum NaN
//    whatever comes after it: so the use is NaN when some intensity is NaN,
//    or when some technique with an infinite intensity is not in the
//    column (its zero coefficient times infinity is NaN), and otherwise
//    the column's sum, every term left out being a zero again.  A NaN use
//    only ever makes a gain NaN, which is compared and never kept, so which
//    NaN it is does not matter.
//  - Those measures depend on the intensities and multipliers only through
//    the terms of the column's techniques, so they are kept from one call to
//    the next and formed again only for the products in the rows of the
//    techniques whose intensity or multiplier is another bit pattern now
//    (all of them on the first call, and around non-finite intensities).
//  - The gains are formed for the rows of the techniques whose product is
//    equated, techniques upwards.  The plain form keeps the first greatest
//    gain above kSentinelLow in the order of products, then techniques; so
//    a gain replaces the one kept when it is greater, or when it is equal
//    (+0 and -0 alike) and its product is lower.  NaN never passes.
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
  const float* r = resources.data();
  bool finite = true;
  for (int64_t t = 0; t < T(); t++) finite = finite && std::isfinite(x[t]);
  const bool afresh = !scoopmeasured || !finite;
  // How many intensities are infinite, and whether one is NaN.
  int64_t infinite = 0;
  bool nan = false;
  if (!finite) {
    for (int64_t t = 0; t < T(); t++) {
      infinite += std::isinf(x[t]);
      nan = nan || std::isnan(x[t]);
    }
  }

  scooptechnique* bytechnique = scooptechniques.data();
  uint8_t* stale = scoopstale.data();
  for (int64_t t = 1; t <= T(); t++) {
    scooptechnique& s = bytechnique[t - 1];
    const float xt = x[t - 1], mt = m[out[t - 1]];
    if (!afresh && samebits(xt, s.intensity) && samebits(mt, s.multiplier)) continue;
    const float main = mainoutputs.data()[t - 1];
    s = {xt, mt, main, (main * mt) * xt, ((main * xt) * kMarginalShare) * mt};
    if (afresh) continue;
    const row inputs = rowof(t);
    for (int64_t i = 0; i < inputs.size; i++) stale[inputs.product[i]] = 1;
  }

  scoopproduct* byproduct = scoopproducts.data();
  for (int64_t j = 0; j < n; j++) {
    if (!afresh && !stale[j]) continue;
    stale[j] = 0;
    const column users = columnof(j);
    // Net use of j, summed from the highest technique down.
    float loss = 0.0f, use = 0.0f;
    const int32_t most = mostandsums(users, bytechnique, x, loss, use);
    int64_t infiniteusers = 0;
    if (!finite && !nan) {
      for (int64_t i = 0; i < users.size; i++) infiniteusers += std::isinf(x[users.technique[i] - 1]);
    }
    if (!finite && (nan || infiniteusers < infinite)) use = std::numeric_limits<float>::quiet_NaN();
    byproduct[j] = {use * kMarginalShare, loss, most};
  }
  scoopmeasured = finite;

  int64_t result = firstinput;
  float best = kSentinelLow;
  bool found = false;
  technique = 1;
  for (int64_t s = 1; s <= T(); s++) {
    if (!(e[out[s - 1]] > 0.0f)) continue;
    const scooptechnique& weighed = bytechnique[s - 1];
    const row inputs = rowof(s);
    for (int64_t i = 0; i < inputs.size; i++) {
      const int64_t j = inputs.product[i];
      const scoopproduct& p = byproduct[j];
      // No scoop from a product whose most productive technique makes an
      // equated product.
      if (!(r[j] > 0.0f) || !(e[out[p.most - 1]] < 1.0f)) continue;
      const float extra = (weighed.main * p.step) / inputs.coefficient[i];
      const float gain = weighed.multiplier * extra;
      const float g = gain - p.loss;
      if (g > best || (found && g == best && j < result)) {
        best = g;
        result = j;
        technique = s;
        found = true;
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
