#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "simplex/planninglp.h"

namespace ostrel {

namespace {

lpfailure notfinite(lpfailure::cell where, int64_t technique, int64_t product, float value) {
  lpfailure f;
  f.what = lpfailure::kind::notfinite;
  f.where = where;
  f.technique = technique;
  f.product = product;
  f.value = value;
  return f;
}

// Whether any of the n numbers at p is not finite (every exponent bit
// set).  Formed on the bits, so that the loop has no exit and vectorises.
bool anynotfinite(const float* p, int64_t n) {
  uint32_t bad = 0;
  for (int64_t j = 0; j < n; j++) {
    uint32_t bits;
    std::memcpy(&bits, p + j, sizeof bits);
    bad |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
  }
  return bad != 0;
}

}  // namespace

lpfailure refusemodel(const array3<float>& techniques, const array1<float>& targets,
                      const array1<float>& resources, lpbalance balance, std::vector<char>& used) {
  const int64_t T = techniques.hi1();
  const int64_t products = techniques.hi3() + 1;
  const float* table = techniques.data();
  // Technique t's layer s is the row starting at ((t - 1) * 2 + s) * products;
  // layer 1 holds the inputs negated.
  auto outputs = [&](int64_t t) { return table + (t - 1) * 2 * products; };
  auto negatedinputs = [&](int64_t t) { return table + ((t - 1) * 2 + 1) * products; };

  used.assign(static_cast<size_t>(products), 0);
  for (int64_t j = 0; j < products; j++) {
    if (!std::isfinite(targets[j])) return notfinite(lpfailure::cell::target, 0, j, targets[j]);
  }
  for (int64_t j = 0; j < products; j++) {
    if (!std::isfinite(resources[j])) return notfinite(lpfailure::cell::stock, 0, j, resources[j]);
  }
  // One pass over the table: each technique's cells checked, then its
  // inputs marked as used (and whether it gives a stock back, an input
  // below 0, or under the net balance makes more than it uses), while they
  // are in the cache.
  const bool net = balance == lpbalance::net;
  std::vector<char> givenback(static_cast<size_t>(products), 0);
  for (int64_t t = 1; t <= T; t++) {
    const float* in = negatedinputs(t);
    const float* out = outputs(t);
    if (anynotfinite(in, products)) {
      for (int64_t j = 0; j < products; j++) {
        if (!std::isfinite(in[j])) return notfinite(lpfailure::cell::input, t, j, 0.0f - in[j]);
      }
    }
    if (anynotfinite(out, products)) {
      for (int64_t j = 0; j < products; j++) {
        if (!std::isfinite(out[j])) return notfinite(lpfailure::cell::output, t, j, out[j]);
      }
    }
    for (int64_t j = 0; j < products; j++) {
      used[static_cast<size_t>(j)] |= static_cast<char>(in[j] != 0.0f);
      givenback[static_cast<size_t>(j)] |= static_cast<char>(in[j] > 0.0f);
    }
    if (net) {
      // The inputs are stored negated: out + in is what it makes less what
      // it uses, and a float sum is above 0 exactly when the true one is.
      for (int64_t j = 0; j < products; j++) {
        givenback[static_cast<size_t>(j)] |= static_cast<char>(out[j] + in[j] > 0.0f);
      }
    }
  }

  bool anytarget = false;
  for (int64_t j = 0; j < products; j++) anytarget = anytarget || targets[j] > 0.0f;
  if (!anytarget) {
    lpfailure f;
    f.what = lpfailure::kind::notarget;
    return f;
  }
  for (int64_t t = 1; t <= T; t++) {
    const float* in = negatedinputs(t);
    bool usesstock = false;
    for (int64_t j = 0; j < products && !usesstock; j++) usesstock = in[j] < 0.0f;
    if (usesstock) continue;
    const float* out = outputs(t);
    for (int64_t j = 0; j < products; j++) {
      if (out[j] > 0.0f && targets[j] > 0.0f) {
        lpfailure f;
        f.what = lpfailure::kind::freetechnique;
        f.technique = t;
        f.product = j;
        return f;
      }
    }
  }
  for (int64_t j = 0; j < products; j++) {
    // Under the net balance every product has a row, used or not.
    if ((used[static_cast<size_t>(j)] || net) && resources[j] < 0.0f &&
        !givenback[static_cast<size_t>(j)]) {
      lpfailure f;
      f.what = lpfailure::kind::negativestock;
      f.product = j;
      return f;
    }
  }

  return lpfailure();
}

lpfailure refuseplanninglp(const array3<float>& techniques, const array1<float>& targets,
                           const array1<float>& resources, lpbalance balance) {
  std::vector<char> used;
  return refusemodel(techniques, targets, resources, balance, used);
}

lpfailure buildplanninglp(const array3<float>& techniques, const array1<float>& targets,
                          const array1<float>& resources, planninglp& lp) {
  std::vector<char> used;
  lpfailure failure = refusemodel(techniques, targets, resources, lpbalance::stocks, used);
  if (!failure.ok()) return failure;
  const int64_t T = techniques.hi1();
  const int64_t products = techniques.hi3() + 1;
  const float* table = techniques.data();
  auto outputs = [&](int64_t t) { return table + (t - 1) * 2 * products; };
  auto negatedinputs = [&](int64_t t) { return table + ((t - 1) * 2 + 1) * products; };

  lp = planninglp();
  lp.techniques = T;
  lp.products = products;
  std::vector<int32_t> targetrow(static_cast<size_t>(products), -1);
  std::vector<int32_t> stockrow(static_cast<size_t>(products), -1);
  for (int64_t j = 0; j < products; j++) {
    if (!(targets[j] > 0.0f)) continue;
    targetrow[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<double>(targets[j]));
  }
  lp.targetrows = static_cast<int64_t>(lp.rowproduct.size());
  for (int64_t j = 0; j < products; j++) {
    if (!used[static_cast<size_t>(j)]) continue;
    stockrow[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<double>(resources[j]));
  }

  // Counted first, so that the entries are allocated once, at their size.
  // An input under the 30 MiB limit holds fewer than 2^24 cells, so the
  // count fits the solver's 32-bit indices.
  size_t entries = static_cast<size_t>(lp.targetrows);
  for (int64_t t = 1; t <= T; t++) {
    const float* out = outputs(t);
    const float* in = negatedinputs(t);
    for (int64_t j = 0; j < products; j++) {
      entries += (targetrow[static_cast<size_t>(j)] >= 0 && out[j] != 0.0f) +
                 (stockrow[static_cast<size_t>(j)] >= 0 && in[j] != 0.0f);
    }
  }
  lp.row.reserve(entries);
  lp.value.reserve(entries);
  lp.start.reserve(static_cast<size_t>(T) + 2);
  lp.start.push_back(0);
  for (int64_t t = 1; t <= T; t++) {
    const float* out = outputs(t);
    const float* in = negatedinputs(t);
    for (int64_t j = 0; j < products; j++) {
      const int32_t r = targetrow[static_cast<size_t>(j)];
      if (r >= 0 && out[j] != 0.0f) {
        lp.row.push_back(r);
        lp.value.push_back(out[j]);
      }
    }
    for (int64_t j = 0; j < products; j++) {
      const int32_t r = stockrow[static_cast<size_t>(j)];
      if (r >= 0 && in[j] != 0.0f) {
        lp.row.push_back(r);
        // Negating back is exact.
        lp.value.push_back(-in[j]);
      }
    }
    lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  }
  for (int64_t r = 0; r < lp.targetrows; r++) {
    lp.row.push_back(static_cast<int32_t>(r));
    lp.value.push_back(-targets[lp.rowproduct[static_cast<size_t>(r)]]);
  }
  lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  return lpfailure();
}

}  // namespace ostrel
