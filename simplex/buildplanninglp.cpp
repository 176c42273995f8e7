/*
 * Turns the tables of techniques, targets and stocks into a linear program packed by columns,
 * after checking that the tables can be taken. Both public functions run the same checks, so they
 * refuse for the same reasons; only the builder goes on, and it uses the marks the checks leave to
 * decide which products get a stock row. Rows are numbered first, targets before stocks, and the
 * columns are then filled through those numbers. The caller's program is first written after the
 * checks pass, so a refusal leaves it as it was.
 */
#include <cmath>
#include <cstdint>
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

// The refusals, and which products are stocks of the program (some
// technique has an input of them): `used`, filled whatever the outcome.
lpfailure refuse(const model& techniques, const array1<float>& targets,
                 const array1<float>& resources, std::vector<char>& used) {
  const int64_t T = techniques.T();
  const int64_t products = techniques.products;
  const modelside in = inputsof(techniques);  // stored negated
  const modelside out = outputsof(techniques);

  used.assign(static_cast<size_t>(products), 0);
  // Finiteness is settled before the tests on signs further down: a NaN fails every comparison, so
  // it would pass there as a plain "no". A target or stock belongs to no technique, hence the 0;
  // techniques count from 1.
  for (int64_t j = 0; j < products; j++) {
    if (!std::isfinite(targets[j])) return notfinite(lpfailure::cell::target, 0, j, targets[j]);
  }
  for (int64_t j = 0; j < products; j++) {
    if (!std::isfinite(resources[j])) return notfinite(lpfailure::cell::stock, 0, j, resources[j]);
  }
  // One pass over the model: each technique's coefficients checked, then
  // its inputs marked as used (and whether it gives a stock back, an input
  // below 0), while they are in the cache.  A coefficient the model does
  // not hold is a finite zero.
  std::vector<char> givenback(static_cast<size_t>(products), 0);
  for (int64_t t = 1; t <= T; t++) {
    for (int64_t e = in.start[t]; e < in.start[t + 1]; e++) {
      if (!std::isfinite(in.amount[e])) {
        return notfinite(lpfailure::cell::input, t, in.product[e], 0.0f - in.amount[e]);
      }
    }
    for (int64_t e = out.start[t]; e < out.start[t + 1]; e++) {
      if (!std::isfinite(out.amount[e])) {
        return notfinite(lpfailure::cell::output, t, out.product[e], out.amount[e]);
      }
    }
    // With the sign turned, an input of 2 is held as -2 and marks its product used; an input of -2
    // is held as 2 and marks it both used and given back. A stored zero marks neither, so it earns
    // no stock row.
    for (int64_t e = in.start[t]; e < in.start[t + 1]; e++) {
      const auto j = static_cast<size_t>(in.product[e]);
      used[j] |= static_cast<char>(in.amount[e] != 0.0f);
      givenback[j] |= static_cast<char>(in.amount[e] > 0.0f);
    }
  }

  // With no target above 0 the level's column would have no entries, and nothing would bound the
  // level.
  bool anytarget = false;
  for (int64_t j = 0; j < products; j++) anytarget = anytarget || targets[j] > 0.0f;
  if (!anytarget) {
    lpfailure f;
    f.what = lpfailure::kind::notarget;
    return f;
  }
  // A technique that draws on no stock can run at any intensity. With output 3 of a product whose
  // target is 6, intensity 2 covers level 1 and intensity 20 level 10, without end. It is refused
  // even when another target would still hold the level down.
  for (int64_t t = 1; t <= T; t++) {
    bool usesstock = false;
    for (int64_t e = in.start[t]; e < in.start[t + 1] && !usesstock; e++) {
      usesstock = in.amount[e] < 0.0f;
    }
    if (usesstock) continue;
    for (int64_t e = out.start[t]; e < out.start[t + 1]; e++) {
      const int64_t j = out.product[e];
      if (out.amount[e] > 0.0f && targets[j] > 0.0f) {
        lpfailure f;
        f.what = lpfailure::kind::freetechnique;
        f.technique = t;
        f.product = j;
        return f;
      }
    }
  }
  // Intensities are never below 0, so a product that is only used has a row sum of at least 0,
  // which cannot stay under a stock of -5. Some technique must give the product back. An unused
  // product gets no stock row, so its stock may have either sign.
  for (int64_t j = 0; j < products; j++) {
    if (used[static_cast<size_t>(j)] && resources[j] < 0.0f && !givenback[static_cast<size_t>(j)]) {
      lpfailure f;
      f.what = lpfailure::kind::negativestock;
      f.product = j;
      return f;
    }
  }

  return lpfailure();
}

}  // namespace

lpfailure refuseplanninglp(const model& techniques, const array1<float>& targets,
                           const array1<float>& resources) {
  std::vector<char> used;
  return refuse(techniques, targets, resources, used);
}

lpfailure buildplanninglp(const model& techniques, const array1<float>& targets,
                          const array1<float>& resources, planninglp& lp) {
  std::vector<char> used;
  lpfailure failure = refuse(techniques, targets, resources, used);
  if (!failure.ok()) return failure;
  const int64_t T = techniques.T();
  const int64_t products = techniques.products;
  const modelside in = inputsof(techniques);  // stored negated
  const modelside out = outputsof(techniques);

  // Clears whatever an earlier build left; `net` stays false and `rowtarget` and `input` stay
  // empty, as the stock model needs.
  lp = planninglp();
  lp.techniques = T;
  lp.products = products;
  // Product to row, -1 for none; a product can have a row of each kind. With targets 0, 5, 4 and
  // products 0 and 1 used, the target rows are 0 and 1 (products 1, 2) and the stock rows 2 and 3
  // (products 0, 1).
  std::vector<int32_t> targetrow(static_cast<size_t>(products), -1);
  std::vector<int32_t> stockrow(static_cast<size_t>(products), -1);
  for (int64_t j = 0; j < products; j++) {
    if (!(targets[j] > 0.0f)) continue;
    targetrow[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<double>(targets[j]));
  }
  // Must be taken between the two loops: a row's kind is told only by whether it lies below this
  // number.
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
  for (int64_t e = 0; e < techniques.outputcount(); e++) {
    entries += targetrow[static_cast<size_t>(out.product[e])] >= 0 && out.amount[e] != 0.0f;
  }
  for (int64_t e = 0; e < techniques.inputcount(); e++) {
    entries += stockrow[static_cast<size_t>(in.product[e])] >= 0 && in.amount[e] != 0.0f;
  }
  lp.row.reserve(entries);
  lp.value.reserve(entries);
  // One start for each of the T + 1 columns, and one for the end of the last.
  lp.start.reserve(static_cast<size_t>(T) + 2);
  lp.start.push_back(0);
  for (int64_t t = 1; t <= T; t++) {
    // Outputs go before inputs because every target row is numbered below every stock row. A
    // product both made and used gives two separate entries here, not their difference.
    for (int64_t e = out.start[t]; e < out.start[t + 1]; e++) {
      const int32_t r = targetrow[static_cast<size_t>(out.product[e])];
      if (r >= 0 && out.amount[e] != 0.0f) {
        lp.row.push_back(r);
        lp.value.push_back(out.amount[e]);
      }
    }
    for (int64_t e = in.start[t]; e < in.start[t + 1]; e++) {
      const int32_t r = stockrow[static_cast<size_t>(in.product[e])];
      if (r >= 0 && in.amount[e] != 0.0f) {
        lp.row.push_back(r);
        // Negating back is exact.
        lp.value.push_back(-in.amount[e]);
      }
    }
    lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  }
  // The level's column, last: -target turns "outputs cover level x target" into outputs - target L
  // >= 0. At target 6 and level 2 the row needs outputs of 12.
  for (int64_t r = 0; r < lp.targetrows; r++) {
    lp.row.push_back(static_cast<int32_t>(r));
    lp.value.push_back(-targets[lp.rowproduct[static_cast<size_t>(r)]]);
  }
  lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  return lpfailure();
}

}  // namespace ostrel
