/*
 * Brackets the level a plan can reach: upper bounds from the stocks alone or from prices on the
 * rows, and a lower bound from a given plan's outputs. The upper bounds share one ingredient, the
 * most each technique can run within the stocks, which mostof derives from the rows cappingrows
 * accepts. The price bound sums each technique's priced outputs and inputs and leaves the choice
 * of k and the total to leastbound. Upper bounds are rounded up and the plan's level down, so
 * rounding cannot make either claim too much.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "pdhg/bestk.h"
#include "pdhg/boundedsum.h"
#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Per row: whether a stock row caps each technique that uses it: when no
// technique gives any of it back.
std::vector<char> cappingrows(const planninglp& lp) {
  std::vector<char> caps(static_cast<size_t>(lp.rows()), 1);
  const int32_t entries = lp.start[static_cast<size_t>(lp.techniques)];
  for (int32_t e = 0; e < entries; e++) {
    // A negative entry in a stock row adds to that stock, so other techniques could use more than
    // the stock itself and stock / input would no longer limit them.
    if (lp.value[static_cast<size_t>(e)] < 0.0f) caps[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] = 0;
  }
  return caps;
}

// The most technique `t` (counted from 0) can run, rounded up: the least
// stock / input over the capping stocks it uses; infinite when none caps it.
double mostof(const planninglp& lp, const std::vector<char>& caps, int64_t t) {
  double most = kInfinity;
  for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
    const int32_t r = lp.row[static_cast<size_t>(e)];
    const double a = lp.value[static_cast<size_t>(e)];
    const double stock = lp.rowbound[static_cast<size_t>(r)];
    if (!lp.istargetrow(r) && caps[static_cast<size_t>(r)] && a > 0.0 && stock >= 0.0) {
      // Stocks of 10 and 6 with inputs of 4 and 3 allow 2.5 and 2, so the technique runs at most
      // 2; a stock of 0 gives exactly 0.
      most = std::min(most, divideup(stock, a));
    }
  }
  return most;
}

}  // namespace

pricebound boundfromcapacities(const planninglp& lp) {
  pricebound b;
  b.upper = kInfinity;
  const std::vector<char> caps = cappingrows(lp);
  std::vector<boundedsum> made(static_cast<size_t>(lp.targetrows));
  std::vector<char> uncapped(static_cast<size_t>(lp.targetrows), 0);
  for (int64_t t = 0; t < lp.techniques; t++) {
    const double most = mostof(lp, caps, t);
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (!lp.istargetrow(r)) continue;
      const double a = lp.value[static_cast<size_t>(e)];
      if (!std::isfinite(most)) {
        // One maker without a cap leaves this target unlimited, so the flag must survive later
        // entries of the row.
        uncapped[static_cast<size_t>(r)] |= static_cast<char>(a > 0.0);
      } else {
        made[static_cast<size_t>(r)].add(multiplyup(a, most));
      }
    }
  }
  for (int64_t r = 0; r < lp.targetrows; r++) {
    if (uncapped[static_cast<size_t>(r)]) continue;
    // Two makers giving 2 and 3 a run, with at most 5 and 4 runs, make 22; against a target of 11
    // the level is at most 2. The level needs every target met, so the smallest such ratio is
    // kept. A target nobody makes gives 0.
    const double upper = std::max(0.0, divideup(made[static_cast<size_t>(r)].up(), lp.rowbound[static_cast<size_t>(r)]));
    if (upper < b.upper) {
      b.upper = upper;
      b.weight = lp.rowbound[static_cast<size_t>(r)];
    }
  }
  return b;
}

std::vector<double> mostoftechniques(const planninglp& lp) {
  const std::vector<char> caps = cappingrows(lp);
  std::vector<double> most(static_cast<size_t>(lp.techniques));
  for (int64_t t = 0; t < lp.techniques; t++) most[static_cast<size_t>(t)] = mostof(lp, caps, t);
  return most;
}

pricebound boundfromprices(const planninglp& lp, const std::vector<float>& prices) {
  return boundfromprices(lp, prices, mostoftechniques(lp));
}

// Weighing the targets by price, level x weight is at most the priced outputs, and k times the
// priced stocks covers k times the priced inputs. `most` holds one entry per technique, counted
// from 0, and depends only on lp, so it can be reused for other prices.
pricebound boundfromprices(const planninglp& lp, const std::vector<float>& prices,
                           const std::vector<double>& most) {
  pricebound b;
  b.upper = kInfinity;
  auto price = [&](int64_t r) { return priceof(prices, r); };
  boundedsum weight;
  for (int64_t r = 0; r < lp.targetrows; r++) weight.add(lp.rowbound[static_cast<size_t>(r)] * price(r));
  b.weight = weight.down();
  // Without a positive weight there is nothing to divide by, and the upper bound stays infinite.
  if (!(b.weight > 0.0)) return b;
  boundedsum stockvalue;
  for (int64_t r = lp.targetrows; r < lp.rows(); r++) {
    stockvalue.add(lp.rowbound[static_cast<size_t>(r)] * price(r));
  }
  const double s = stockvalue.up();

  std::vector<techniqueterms> terms(static_cast<size_t>(lp.techniques));
  for (int64_t t = 0; t < lp.techniques; t++) {
    boundedsum outputs, inputs;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      // The product of two floats is exact in double, as boundedsum's error estimate requires.
      const double term = static_cast<double>(lp.value[static_cast<size_t>(e)]) * price(r);
      if (lp.istargetrow(r)) {
        outputs.add(term);
      } else {
        inputs.add(term);
      }
    }
    techniqueterms& tt = terms[static_cast<size_t>(t)];
    tt = {outputs.up(), inputs.down(), most[static_cast<size_t>(t)]};
  }
  const double total = leastbound(terms, 0.0, s, b.k);
  if (!std::isfinite(total)) return b;
  b.upper = total > 0.0 ? divideup(total, b.weight) : 0.0;
  return b;
}

pricebound boundfromvaluations(const planninglp& lp, const array1<float>& valuations) {
  std::vector<float> prices(static_cast<size_t>(lp.rows()));
  for (int64_t r = 0; r < lp.rows(); r++) {
    // Valuations are indexed by product and prices by row; a negative valuation later counts as 0
    // through priceof.
    prices[static_cast<size_t>(r)] = valuations[lp.rowproduct[static_cast<size_t>(r)]];
  }
  return boundfromprices(lp, prices);
}

// Stock rows are passed over, so the result holds only for intensities that keep within the
// stocks.
double provenlevel(const planninglp& lp, const array1<float>& intensities) {
  if (lp.targetrows == 0) return 0.0;
  std::vector<boundedsum> made(static_cast<size_t>(lp.targetrows));
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = intensities[t];
    if (x == 0.0) continue;
    const size_t c = static_cast<size_t>(t - 1);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      if (lp.istargetrow(r)) made[static_cast<size_t>(r)].add(lp.value[static_cast<size_t>(e)] * x);
    }
  }
  double level = std::numeric_limits<double>::infinity();
  for (int64_t r = 0; r < lp.targetrows; r++) {
    const double out = made[static_cast<size_t>(r)].down();
    // Outputs of 12 and 9 against targets of 4 and 5 give 3 and 1.8, so the level is 1.8, the
    // target served worst.
    level = std::min(level, rounddown(out / lp.rowbound[static_cast<size_t>(r)]));
  }
  return std::max(level, 0.0);
}

}  // namespace ostrel
