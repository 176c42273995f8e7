#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pdhg/bestk.h"
#include "pdhg/boundedsum.h"
#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Per balance row: whether it caps the techniques that use it: its stock
// is at least 0 and no technique makes more of it than it uses.
std::vector<char> netcappingrows(const planninglp& lp) {
  std::vector<char> caps(static_cast<size_t>(lp.rows()), 0);
  for (int64_t r = 0; r < lp.rows(); r++) caps[static_cast<size_t>(r)] = lp.rowbound[static_cast<size_t>(r)] >= 0.0;
  const int32_t entries = lp.start[static_cast<size_t>(lp.techniques)];
  for (int32_t e = 0; e < entries; e++) {
    if (lp.value[static_cast<size_t>(e)] > lp.input[static_cast<size_t>(e)]) {
      caps[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] = 0;
    }
  }
  return caps;
}

}  // namespace

pricebound boundfromnetprices(const planninglp& lp, const std::vector<float>& prices) {
  pricebound b;
  b.upper = kInfinity;
  auto price = [&](int64_t r) { return priceof(prices, r); };
  boundedsum weight, stockvalue, cappedvalue;
  const std::vector<char> caps = netcappingrows(lp);
  for (int64_t r = 0; r < lp.rows(); r++) {
    const size_t i = static_cast<size_t>(r);
    // A target and a stock are floats as read: each product is exact.
    weight.add(lp.rowtarget[i] * price(r));
    stockvalue.add(lp.rowbound[i] * price(r));
    if (caps[i]) cappedvalue.add(lp.rowbound[i] * price(r));
  }
  b.weight = weight.down();
  if (!(b.weight > 0.0)) return b;

  std::vector<techniqueterms> terms(static_cast<size_t>(lp.techniques));
  for (int64_t t = 0; t < lp.techniques; t++) {
    // The profit at the prices and the value of the capping rows' net
    // use, each a sum of exact products of floats.
    boundedsum profit, capped;
    double most = kInfinity;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      const double out = lp.value[static_cast<size_t>(e)], in = lp.input[static_cast<size_t>(e)];
      profit.add(out * price(r));
      profit.add(-in * price(r));
      if (!caps[static_cast<size_t>(r)]) continue;
      capped.add(in * price(r));
      capped.add(-out * price(r));
      const double uses = rounddown(in - out);
      if (uses > 0.0) most = std::min(most, divideup(lp.rowbound[static_cast<size_t>(r)], uses));
    }
    techniqueterms& tt = terms[static_cast<size_t>(t)];
    tt = {profit.up(), capped.down(), most};
  }
  const double total = leastbound(terms, stockvalue.up(), cappedvalue.up(), b.k);
  if (!std::isfinite(total)) return b;
  b.upper = total > 0.0 ? divideup(total, b.weight) : 0.0;
  return b;
}

netboundterms findnetboundterms(const planninglp& lp) {
  netboundterms n;
  n.caps = netcappingrows(lp);
  const size_t techniques = static_cast<size_t>(lp.techniques);
  n.most.assign(techniques, kInfinity);
  n.profitstart.assign(techniques + 1, 0);
  n.cappedstart.assign(techniques + 1, 0);
  n.cappedentries.assign(techniques, 0);
  for (size_t t = 0; t < techniques; t++) {
    for (int32_t e = lp.start[t]; e < lp.start[t + 1]; e++) {
      const int32_t r = lp.row[static_cast<size_t>(e)];
      const float out = lp.value[static_cast<size_t>(e)], in = lp.input[static_cast<size_t>(e)];
      if (out != 0.0f) n.profit.push_back({r, out});
      if (in != 0.0f) n.profit.push_back({r, -in});
      if (!n.caps[static_cast<size_t>(r)]) continue;
      n.cappedentries[t]++;
      if (in != 0.0f) n.capped.push_back({r, in});
      if (out != 0.0f) n.capped.push_back({r, -out});
      const double uses = rounddown(static_cast<double>(in) - static_cast<double>(out));
      if (uses > 0.0) {
        n.most[t] = std::min(n.most[t], divideup(lp.rowbound[static_cast<size_t>(r)], uses));
      }
    }
    n.profitstart[t + 1] = static_cast<int32_t>(n.profit.size());
    n.cappedstart[t + 1] = static_cast<int32_t>(n.capped.size());
  }
  return n;
}

namespace {

// The sum of coefficient x price over terms[from..to-1], counted as
// `count` terms (those left out of the list are 0).  `price` is per row,
// negatives already 0.
boundedsum sumofterms(const std::vector<netboundterms::term>& terms, int32_t from, int32_t to,
                      int64_t count, const std::vector<double>& price) {
  boundedsum s;
  for (int32_t i = from; i < to; i++) {
    const netboundterms::term& term = terms[static_cast<size_t>(i)];
    const double x = static_cast<double>(term.coefficient) * price[static_cast<size_t>(term.row)];
    s.sum += x;
    s.absolute += std::fabs(x);
  }
  s.terms = count;
  return s;
}

}  // namespace

// The plain form's sums less their terms of a coefficient 0, counted all
// the same: the plain form bit for bit while every price is finite, as
// then such a term is exactly 0 and leaves a sum (never -0) and its size
// as they are; an infinite price makes the targets' weight not a number,
// which ends both forms before the techniques.
pricebound boundfromnetprices(const planninglp& lp, const std::vector<float>& prices,
                              const netboundterms& terms) {
  pricebound b;
  b.upper = kInfinity;
  // The prices as priceof takes them, once: the terms look them up without
  // a branch, which mixed prices would mispredict.
  std::vector<double> price(prices.size());
  boundedsum weight, stockvalue, cappedvalue;
  for (int64_t r = 0; r < lp.rows(); r++) {
    const size_t i = static_cast<size_t>(r);
    price[i] = priceof(prices, r);
    weight.add(lp.rowtarget[i] * price[i]);
    stockvalue.add(lp.rowbound[i] * price[i]);
    if (terms.caps[i]) cappedvalue.add(lp.rowbound[i] * price[i]);
  }
  b.weight = weight.down();
  if (!(b.weight > 0.0)) return b;

  std::vector<techniqueterms> each(static_cast<size_t>(lp.techniques));
  for (size_t t = 0; t < each.size(); t++) {
    const int64_t entries = lp.start[t + 1] - lp.start[t];
    const boundedsum profit = sumofterms(terms.profit, terms.profitstart[t], terms.profitstart[t + 1],
                                         2 * entries, price);
    const boundedsum capped = sumofterms(terms.capped, terms.cappedstart[t], terms.cappedstart[t + 1],
                                         2 * int64_t{terms.cappedentries[t]}, price);
    each[t] = {profit.up(), capped.down(), terms.most[t]};
  }
  const double total = leastbound(each, stockvalue.up(), cappedvalue.up(), b.k);
  if (!std::isfinite(total)) return b;
  b.upper = total > 0.0 ? divideup(total, b.weight) : 0.0;
  return b;
}

}  // namespace ostrel
