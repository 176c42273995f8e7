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

}  // namespace ostrel
