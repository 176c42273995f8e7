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

std::string rowname(const planninglp& lp, int64_t r) {
  return (lp.istargetrow(r) ? "the target row of product " : "the stock row of product ") +
         std::to_string(lp.rowproduct[static_cast<size_t>(r)] + 1);
}

// Whether every entry is finite and not below 0.
std::string checknonnegative(const std::vector<double>& v, const char* what) {
  for (size_t i = 0; i < v.size(); i++) {
    if (!std::isfinite(v[i]) || v[i] < 0.0) {
      return std::string(what) + " " + std::to_string(i + 1) + " is " + figure(v[i]);
    }
  }
  return "";
}

std::string balancerow(const planninglp& lp, size_t r) {
  return "the balance row of product " + std::to_string(lp.rowproduct[r] + 1);
}

// Entry e as read, out - in, in long double: exact for any two floats.
long double netentry(const planninglp& lp, size_t e) {
  return static_cast<long double>(lp.value[e]) - static_cast<long double>(lp.input[e]);
}

// Under the net balance, whether `plan` keeps every balance row at
// `level`: the rows of certifyplan.
std::string netrows(const planninglp& lp, const std::vector<double>& plan, double level) {
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<long double> activity(rows, 0.0L), size(rows, 0.0L);
  for (size_t c = 0; c < plan.size(); c++) {
    const long double x = plan[c];
    if (x == 0.0L) continue;
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const long double term = netentry(lp, static_cast<size_t>(e)) * x;
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      activity[r] += term;
      size[r] += std::fabs(term);
    }
  }
  // Net output + stock must cover level x target.
  for (size_t r = 0; r < rows; r++) {
    const long double stock = lp.rowbound[r];
    const long double wanted = static_cast<long double>(lp.rowtarget[r]) * level;
    const long double margin = activity[r] + stock - wanted;
    if (margin < -kTolerance * (size[r] + std::fabs(stock) + wanted)) {
      return balancerow(lp, r) + " has " + figure(activity[r] + stock) +
             " made less used plus stock, short of level x target " + figure(wanted);
    }
  }
  return "";
}

}  // namespace

std::string certifyplan(const planninglp& lp, const std::vector<double>& plan, double level) {
  if (static_cast<int64_t>(plan.size()) != lp.techniques) return "the plan has the wrong length";
  if (!std::isfinite(level) || level < 0.0) return "the level is " + figure(level);
  std::string bad = checknonnegative(plan, "the intensity of technique");
  if (!bad.empty()) return bad;
  if (lp.net) return netrows(lp, plan, level);
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<long double> activity(rows, 0.0L), size(rows, 0.0L);
  for (int64_t c = 0; c < lp.techniques; c++) {
    const long double x = plan[static_cast<size_t>(c)];
    if (x == 0.0L) continue;
    for (int32_t e = lp.start[static_cast<size_t>(c)]; e < lp.start[static_cast<size_t>(c) + 1]; e++) {
      const long double term = static_cast<long double>(lp.value[static_cast<size_t>(e)]) * x;
      activity[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += term;
      size[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += std::fabs(term);
    }
  }
  for (size_t r = 0; r < rows; r++) {
    const long double bound = lp.rowbound[r];
    if (lp.istargetrow(static_cast<int64_t>(r))) {
      const long double wanted = bound * static_cast<long double>(level);
      if (activity[r] - wanted < -kTolerance * (size[r] + wanted)) {
        return rowname(lp, static_cast<int64_t>(r)) + " makes " + figure(activity[r]) +
               ", short of level x target " + figure(wanted);
      }
    } else if (activity[r] - bound > kTolerance * (size[r] + std::fabs(bound))) {
      return rowname(lp, static_cast<int64_t>(r)) + " uses " + figure(activity[r]) +
             ", more than the stock " + figure(bound);
    }
  }
  return "";
}

std::string certifyoptimum(const planninglp& lp, const lpcandidate& c) {
  if (lp.net) return certifynetoptimum(lp, c);
  std::string bad = certifyplan(lp, c.plan, c.level);
  if (!bad.empty()) return bad;
  const size_t targetrows = static_cast<size_t>(lp.targetrows);
  const size_t stockrows = static_cast<size_t>(lp.rows()) - targetrows;
  if (c.targetduals.size() != targetrows || c.stockprices.size() != stockrows) {
    return "the duals have the wrong length";
  }
  bad = checknonnegative(c.targetduals, "the dual of target row");
  if (bad.empty()) bad = checknonnegative(c.stockprices, "the price of stock row");
  if (!bad.empty()) return bad;
  auto dual = [&](int32_t r) -> long double {
    const size_t i = static_cast<size_t>(r);
    return i < targetrows ? c.targetduals[i] : c.stockprices[i - targetrows];
  };

  // Every technique: its outputs at the target duals are worth no more than
  // its inputs at the stock prices.
  for (int64_t col = 0; col < lp.techniques; col++) {
    long double outputs = 0.0L, inputs = 0.0L, size = 0.0L;
    for (int32_t e = lp.start[static_cast<size_t>(col)]; e < lp.start[static_cast<size_t>(col) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      const long double term = static_cast<long double>(lp.value[static_cast<size_t>(e)]) * dual(r);
      if (static_cast<size_t>(r) < targetrows) {
        outputs += term;
      } else {
        inputs += term;
      }
      size += std::fabs(term);
    }
    if (outputs - inputs > kTolerance * size) {
      return "technique " + std::to_string(col + 1) + " makes outputs worth " + figure(outputs) +
             " from inputs worth " + figure(inputs);
    }
  }
  // The level's column: the targets weigh at least 1.
  long double weight = 0.0L;
  for (size_t r = 0; r < targetrows; r++) weight += static_cast<long double>(lp.rowbound[r]) * c.targetduals[r];
  if (weight < 1.0L - kTolerance) return "the target duals weigh the targets " + figure(weight);
  // Equal objectives.
  long double priced = 0.0L, size = 0.0L;
  for (size_t r = 0; r < stockrows; r++) {
    const long double term = static_cast<long double>(lp.rowbound[targetrows + r]) * c.stockprices[r];
    priced += term;
    size += std::fabs(term);
  }
  const long double level = c.level;
  if (std::fabs(priced - level) > kTolerance * std::fmax(size, std::fabs(level))) {
    return "the stocks are priced at " + figure(priced) + ", not the level " + figure(level);
  }
  return "";
}

std::string certifynetoptimum(const planninglp& lp, const lpcandidate& c) {
  std::string bad = certifyplan(lp, c.plan, c.level);
  if (!bad.empty()) return bad;
  const std::vector<double>& price = c.targetduals;
  if (price.size() != static_cast<size_t>(lp.rows()) || !c.stockprices.empty()) {
    return "the prices have the wrong length";
  }
  bad = checknonnegative(price, "the price of balance row");
  if (!bad.empty()) return bad;
  // The size of a technique's terms is taken at the dearest price, not at
  // each product's own: the test is relative to the prices' size, as a
  // solver's tolerances are.  The solver leaves a product that does not
  // bind with a price near 0 but not 0, and a technique that makes and uses
  // only such products can then gain a large share of its own tiny terms
  // (2.5e-18 of 4.4e-11 where the dearest product is priced at 8e-3): no
  // plan turns that into a measurable rise of the level.  Multiplying every
  // stock, or every target, by a power of ten scales the test as it scales
  // the prices.
  long double dearest = 0.0L;
  for (double p : price) dearest = std::fmax(dearest, static_cast<long double>(p));
  // Every technique: what it makes is worth no more than what it uses.
  for (size_t col = 0; col < static_cast<size_t>(lp.techniques); col++) {
    long double gain = 0.0L, size = 0.0L;
    for (int32_t e = lp.start[col]; e < lp.start[col + 1]; e++) {
      const long double p = price[static_cast<size_t>(lp.row[static_cast<size_t>(e)])];
      gain += netentry(lp, static_cast<size_t>(e)) * p;
      size += (std::fabs(static_cast<long double>(lp.value[static_cast<size_t>(e)])) +
               std::fabs(static_cast<long double>(lp.input[static_cast<size_t>(e)]))) * dearest;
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
  if (weight < 1.0L - kTolerance) return "the prices weigh the targets " + figure(weight);
  const long double level = c.level;
  if (std::fabs(priced - level) > kTolerance * std::fmax(size, std::fabs(level))) {
    return "the stocks are priced at " + figure(priced) + ", not the level " + figure(level);
  }
  return "";
}

}  // namespace ostrel
