/*
 * Recomputes in long double, from the stored coefficients, whether a plan keeps the balance rows
 * of a net program and whether a set of prices proves its level optimal. The optimum check runs
 * the plan check first, then tests the prices. By linear programming duality, prices that pass cap
 * the level of every feasible plan, so a plan that reaches that cap is optimal, up to the
 * tolerance. Both return empty text on success, else the first failure. They read `rowtarget` and
 * `input` throughout, so the program must be a net one.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "simplex/planninglp.h"

namespace ostrel {

namespace {

constexpr long double kTolerance = kCertificateTolerance;

std::string figure(long double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9Lg", x);
  return buf;
}

// Products count from 0 in the program and from 1 in messages.
std::string balancerow(const planninglp& lp, size_t r) {
  return "the balance row of product " + std::to_string(lp.rowproduct[r] + 1);
}

// Entry e as read, out - in, in long double: exact for any two floats.
long double entry(const planninglp& lp, size_t e) {
  return static_cast<long double>(lp.value[e]) - static_cast<long double>(lp.input[e]);
}

}  // namespace

std::string certifynetplan(const planninglp& lp, const std::vector<double>& plan, double level) {
  // Checked first, because the loops below use the plan's length to index the columns. The level
  // is passed apart, so the plan has T entries, not T + 1.
  if (static_cast<int64_t>(plan.size()) != lp.techniques) return "the plan has the wrong length";
  if (!std::isfinite(level) || level < 0.0) return "the level is " + figure(level);
  for (size_t t = 0; t < plan.size(); t++) {
    if (!std::isfinite(plan[t]) || plan[t] < 0.0) {
      return "the intensity of technique " + std::to_string(t + 1) + " is " + figure(plan[t]);
    }
  }
  const size_t rows = static_cast<size_t>(lp.rows());
  // `activity` is the signed sum and `size` the sum of magnitudes. Terms 1000 and -999 leave 1 in
  // the first and 1999 in the second, and rounding error grows with the second.
  std::vector<long double> activity(rows, 0.0L), size(rows, 0.0L);
  for (size_t c = 0; c < plan.size(); c++) {
    const long double x = plan[c];
    if (x == 0.0L) continue;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const long double term = entry(lp, static_cast<size_t>(e)) * x;
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      activity[r] += term;
      size[r] += std::fabs(term);
    }
  }
  // Net output + stock must cover level x target.
  for (size_t r = 0; r < rows; r++) {
    const long double stock = lp.rowbound[r];
    const long double wanted = static_cast<long double>(lp.rowtarget[r]) * level;
    const long double short_ = activity[r] + stock - wanted;
    // With activity -4, stock 10 and target 3, level 2 wants 6 and the row just holds; level 2.5
    // wants 7.5 and it is short by 1.5. The comparison is strict, so a row whose terms are all 0
    // passes.
    if (short_ < -kTolerance * (size[r] + std::fabs(stock) + wanted)) {
      return balancerow(lp, r) + " has " + figure(activity[r] + stock) +
             " made less used plus stock, short of level x target " + figure(wanted);
    }
  }
  return "";
}

std::string certifynetoptimum(const planninglp& lp, const lpcandidate& c) {
  std::string bad = certifynetplan(lp, c.plan, c.level);
  if (!bad.empty()) return bad;
  const std::vector<double>& price = c.targetduals;
  // Every row of a net program is a balance row, so all prices come in `targetduals` and
  // `stockprices` must be empty.
  if (price.size() != static_cast<size_t>(lp.rows()) || !c.stockprices.empty()) {
    return "the prices have the wrong length";
  }
  // A NaN price would make the later comparisons false and so pass them; it has to be stopped
  // here.
  for (size_t r = 0; r < price.size(); r++) {
    if (!std::isfinite(price[r]) || price[r] < 0.0) {
      return "the price of " + balancerow(lp, r) + " is " + figure(price[r]);
    }
  }
  // Every technique: what it makes is worth no more than what it uses.
  for (size_t col = 0; col < static_cast<size_t>(lp.techniques); col++) {
    long double gain = 0.0L, size = 0.0L;
    for (int32_t e = lp.start[col]; e < lp.start[col + 1]; e++) {
      const long double p = price[static_cast<size_t>(lp.row[static_cast<size_t>(e)])];
      gain += entry(lp, static_cast<size_t>(e)) * p;
      // Output and input are sized apart, so a product made and used in equal amounts still counts
      // though its gain is 0.
      size += (std::fabs(static_cast<long double>(lp.value[static_cast<size_t>(e)])) +
               std::fabs(static_cast<long double>(lp.input[static_cast<size_t>(e)]))) * p;
    }
    if (gain > kTolerance * size) {
      return "technique " + std::to_string(col + 1) + " makes " + figure(gain) +
             " more than it uses, in value";
    }
  }
  // The level's column: the targets are worth at least 1.  Equal
  // objectives: the stocks are worth the level.
  long double weight = 0.0L, priced = 0.0L, size = 0.0L;
  for (size_t r = 0; r < price.size(); r++) {
    weight += static_cast<long double>(lp.rowtarget[r]) * price[r];
    const long double term = static_cast<long double>(lp.rowbound[r]) * price[r];
    priced += term;
    size += std::fabs(term);
  }
  // The tolerance is not scaled here, since the sum is compared with 1 itself.
  if (weight < 1.0L - kTolerance) return "the prices weigh the targets " + figure(weight);
  const long double level = c.level;
  // Stocks may be below 0, so `size` sums magnitudes: 8 and -5 at price 1 are worth 3 but sized
  // 13. When the stocks are worth nothing and the level is 0, both sides are 0 and the test
  // passes.
  if (std::fabs(priced - level) > kTolerance * std::fmax(size, std::fabs(level))) {
    return "the stocks are priced at " + figure(priced) + ", not the level " + figure(level);
  }
  return "";
}

}  // namespace ostrel
