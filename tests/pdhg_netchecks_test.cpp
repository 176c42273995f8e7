// The checks of a run under the net balance on random models with awkward
// values: the bound from the run's precomputed terms against the plain
// bound, bit for bit; the lowered prices against two plain rounds of their
// rule; repaired plans held to every balance row.  And the bounds' steps
// to the next double against std::nextafter.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdhg/boundedsum.h"
#include "pdhg/pdhg.h"
#include "simplex/planninglp.h"
#include "simplex/simplex.h"
#include "tests/lpmodel.h"

namespace ostrel {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// randommodel's models made awkward for the net balance: techniques that
// make and use one product, by equal amounts, by amounts a float's last
// bits apart or using more than they make; coefficients and stocks near
// the ends of a float's range; some stocks 0 and, where a technique makes
// more of the product than it uses, below 0.
lpmodel randomnetmodel(lcg& random) {
  lpmodel m = randommodel(random);
  const size_t products = m.targets.size();
  for (size_t t = 0; t < m.outputs.size(); t++) {
    const size_t j = random.next() % products;
    switch (random.next() % 7) {
      case 0:
        m.outputs[t][j] = m.inputs[t][j] = 3.0f;
        break;
      case 1:
        m.outputs[t][j] = 1e4f;
        m.inputs[t][j] = std::nextafter(1e4f, 0.0f);
        break;
      case 2:
        m.inputs[t][j] = 7.0f;
        m.outputs[t][j] = std::nextafter(7.0f, kInfinity);
        break;
      case 3:
        m.outputs[t][j] = 1e30f;
        break;
      case 4:
        m.inputs[t][j] = 1e-30f;
        break;
      default:  // uses more than it makes, leaving a capping row capping
        m.inputs[t][j] = static_cast<float>(random.uniform());
        m.outputs[t][j] = m.inputs[t][j] * static_cast<float>(random.uniform());
        break;
    }
  }
  for (size_t j = 0; j < products; j++) {
    const uint32_t r = random.next() % 8;
    if (r == 0) m.stocks[j] = 0.0f;
    if (r == 1) m.stocks[j] = 1e30f;
    if (r == 2) m.stocks[j] = -0.25f;  // kept only where some technique gains the product
  }
  return m;
}

// The model's net program, or false when buildnetlp refuses it.
bool buildnet(const lpmodel& m, planninglp& lp) {
  return buildnetlp(m.techniques(), m.vector(m.targets, "targets"), m.vector(m.stocks, "resources"), lp)
      .ok();
}

// Random prices, one per balance row, with the values the bounds must take
// in their stride: 0 and -0, negatives, not-a-number, the float's extremes.
std::vector<float> randomprices(lcg& random, int64_t rows) {
  const float awkward[] = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
                           1e-30f, 1e30f};
  std::vector<float> prices(static_cast<size_t>(rows));
  for (float& p : prices) {
    const uint32_t r = random.next() % 16;
    p = r < 8 ? awkward[r] : static_cast<float>(std::pow(10.0, 8 * random.uniform() - 4));
  }
  return prices;
}

bool samebits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

// The bound from a run's precomputed terms is the plain bound, bit for bit,
// on prices as drawn, as lowered and with an infinite one.  Enough of them
// prove something that the techniques' sums are compared, not only the
// weights.
TEST(PdhgNetChecks, PrecomputedBoundIsThePlainBound) {
  lcg random{0x5DEECE66Du};
  int models = 0, finite = 0;
  for (int n = 0; n < 300; n++) {
    planninglp lp;
    if (!buildnet(randomnetmodel(random), lp)) continue;
    models++;
    const netboundterms terms = findnetboundterms(lp);
    const std::vector<int32_t> mainoutput = findmainoutputs(lp);
    for (int draw = 0; draw < 8; draw++) {
      std::vector<float> prices = randomprices(random, lp.rows());
      if (draw % 2 == 1) repairnetprices(lp, mainoutput, prices);
      if (draw == 6) prices[random.next() % prices.size()] = kInfinity;
      // The stocks free: the techniques' sums alone then make the bound.
      if (draw >= 4) {
        for (size_t r = 0; r < prices.size(); r++) prices[r] = lp.rowbound[r] != 0.0 ? 0.0f : prices[r];
      }
      const pricebound plain = boundfromnetprices(lp, prices);
      const pricebound fast = boundfromnetprices(lp, prices, terms);
      EXPECT_TRUE(samebits(plain.upper, fast.upper)) << n << " " << draw << ": " << plain.upper << " " << fast.upper;
      EXPECT_TRUE(samebits(plain.k, fast.k)) << n << " " << draw;
      EXPECT_TRUE(samebits(plain.weight, fast.weight)) << n << " " << draw;
      finite += std::isfinite(plain.upper);
    }
  }
  EXPECT_GT(models, 200);
  EXPECT_GT(finite, models);
}

// Where the order of a technique's terms shows: T makes 2^20 of the
// target from 2^20 of a material, and a by-product, of which it makes a
// little more than it uses, so that its profit, 2^20 + made - used - 2^20
// in the plain order, is 2^-32 and not 0 as the other order gives; M
// makes the material from labour, which is free.
TEST(PdhgNetChecks, PrecomputedBoundAddsInThePlainOrder) {
  lpmodel m;
  m.outputs = {{0x1p20f, 0, 0x1.5941c2p-33f, 0}, {0, 0, 0, 1}};
  m.inputs = {{0, 1, 0x1.366138p-34f, 0x1p20f}, {0, 1, 0, 0}};
  m.targets = {1, 0, 0, 0};
  m.stocks = {0, 10, 0, 0};
  planninglp lp;
  ASSERT_TRUE(buildnet(m, lp));
  const std::vector<float> prices = {1, 0, 1, 1};
  const pricebound plain = boundfromnetprices(lp, prices);
  const pricebound fast = boundfromnetprices(lp, prices, findnetboundterms(lp));
  ASSERT_TRUE(std::isfinite(plain.upper));
  EXPECT_TRUE(samebits(plain.upper, fast.upper)) << plain.upper << " " << fast.upper;
}

// `rounds` rounds of the lowering rule of pdhg.h, every technique looked
// at in each.
std::vector<float> lowered(const planninglp& lp, const std::vector<int32_t>& mainoutput,
                           std::vector<float> prices, int rounds) {
  for (float& p : prices) p = p > 0.0f ? p : 0.0f;
  for (int round = 0; round < rounds; round++) {
    std::vector<float> next = prices;
    for (int64_t t = 0; t < lp.techniques; t++) {
      const int32_t r = mainoutput[static_cast<size_t>(t)];
      if (r < 0) continue;
      double profit = 0.0, made = 0.0;
      for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
        const double a = lp.entry(static_cast<size_t>(e));
        profit += a * prices[static_cast<size_t>(lp.row[static_cast<size_t>(e)])];
        if (lp.row[static_cast<size_t>(e)] == r) made = a;
      }
      if (!(profit > 0.0)) continue;
      const float p = floatdown(std::max(0.0, prices[static_cast<size_t>(r)] - profit / made));
      next[static_cast<size_t>(r)] = std::min(next[static_cast<size_t>(r)], p);
    }
    prices = next;
  }
  return prices;
}

// repairnetprices is two rounds of its rule, though its second round looks
// only at the techniques the first moved a price of.  The draws make the
// second round lower prices the first did not in enough cases to count.
TEST(PdhgNetChecks, LoweredPricesFollowTheirRule) {
  lcg random{0x2545F4914F6CDD1Du};
  int deeper = 0;
  for (int n = 0; n < 300; n++) {
    planninglp lp;
    if (!buildnet(randomnetmodel(random), lp)) continue;
    const std::vector<int32_t> mainoutput = findmainoutputs(lp);
    for (int draw = 0; draw < 4; draw++) {
      const std::vector<float> drawn = randomprices(random, lp.rows());
      std::vector<float> prices = drawn;
      repairnetprices(lp, mainoutput, prices);
      const std::vector<float> expected = lowered(lp, mainoutput, drawn, 2);
      for (size_t r = 0; r < prices.size(); r++) EXPECT_EQ(prices[r], expected[r]) << n << " " << draw << " " << r;
      deeper += expected != lowered(lp, mainoutput, drawn, 1);
    }
  }
  EXPECT_GT(deeper, 20);
}

// A productive economy for the net balance, whose repairs must come near
// the optimum: technique j makes one unit of product j from labour (the
// last product, the only stock) and from up to half a unit of others in
// all, so that a shortfall made up spreads to its inputs at most halved,
// through up to 30 products.  Product 0 and some others have targets.
lpmodel randomeconomy(lcg& random) {
  const size_t made = 2 + random.next() % 29, products = made + 1;
  lpmodel m;
  m.targets.assign(products, 0.0f);
  m.stocks.assign(products, 0.0f);
  m.stocks[made] = 100.0f;
  m.targets[0] = 1.0f;
  for (size_t j = 0; j < made; j++) {
    if (random.next() % 3 == 0) m.targets[j] = static_cast<float>(0.5 + random.uniform());
    floats out(products, 0.0f), in(products, 0.0f);
    out[j] = 1.0f;
    in[made] = static_cast<float>(0.1 + random.uniform());
    for (size_t i = 0; i < made; i++) {
      if (i != j && random.next() % 4 == 0) in[i] = static_cast<float>(random.uniform() * 0.5 / static_cast<double>(made));
    }
    m.outputs.push_back(out);
    m.inputs.push_back(in);
  }
  return m;
}

// L* of `m` under the net balance and the simplex's plan; false when the
// simplex refuses it or the optimum is 0.
bool netoptimum(const lpmodel& m, lpoptimum& optimum) {
  lpsettings settings;
  settings.balance = lpbalance::net;
  settings.phase2 = false;
  return solveplanninglp(m.techniques(), m.vector(m.targets, "targets"), m.vector(m.stocks, "resources"),
                         settings, optimum)
             .ok() &&
         optimum.level > 0.0;
}

// Whether `plan` keeps every balance row of `lp`, summed in long double
// from the tables: within kPrintedRowTolerance of the row's terms (the
// rounding roundnetplan leaves a row without a stock), and a target row at
// `level` x target, as provennetlevel proves it.  The empty text, or the
// first row that fails.
std::string keepsrows(const planninglp& lp, const array1<float>& plan, double level) {
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<long double> net(rows, 0.0L), size(rows, 0.0L);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const size_t c = static_cast<size_t>(t - 1);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      const long double out = lp.value[static_cast<size_t>(e)] * static_cast<long double>(plan[t]);
      const long double in = lp.input[static_cast<size_t>(e)] * static_cast<long double>(plan[t]);
      net[r] += out - in;
      size[r] += std::fabs(out) + std::fabs(in);
    }
  }
  for (size_t r = 0; r < rows; r++) {
    const long double stock = lp.rowbound[r], left = net[r] + stock, terms = size[r] + std::fabs(stock);
    if (left < -kPrintedRowTolerance * terms) return "row " + std::to_string(r) + " overdrawn";
    if (lp.rowtarget[r] > 0.0 && left < level * lp.rowtarget[r] - 1e-15L * terms) {
      return "row " + std::to_string(r) + " below the level";
    }
  }
  return "";
}

// Plans near the optimum, some rows short and some over, or with half the
// techniques stopped, come back within every balance row at a proven level
// no more than the optimum; in a productive economy, near it, as the
// shortfalls are made up round after round along the chains of inputs.
// On the awkward models a repair may find no plan, and then leaves every
// intensity 0.  (The single-precision plan may also lose most of the level
// there, where a row's net output is a small difference of large flows.)
TEST(PdhgNetChecks, RepairedPlansKeepEveryRow) {
  lcg random{0x9E3779B97F4A7C15u};
  int economies = 0;
  for (int n = 0; n < 300; n++) {
    const bool economy = n % 2 == 0;
    const lpmodel m = economy ? randomeconomy(random) : randomnetmodel(random);
    planninglp lp;
    lpoptimum optimum;
    if (!buildnet(m, lp) || !netoptimum(m, optimum)) continue;
    economies += economy;
    const mainmakers makers = findmainmakers(lp);
    for (const double spread : {0.0, 1e-6, 1e-2, -1.0}) {
      SCOPED_TRACE("model " + std::to_string(n) + ", spread " + std::to_string(spread));
      std::vector<double> x(static_cast<size_t>(lp.techniques));
      for (size_t t = 0; t < x.size(); t++) {
        x[t] = spread < 0.0 ? optimum.plan[t] * (random.next() % 2)
                            : optimum.plan[t] * (1.0 + spread * (2 * random.uniform() - 1));
      }
      array1<float> plan;
      if (!repairnetplan(lp, makers, x, optimum.level, plan)) {
        EXPECT_FALSE(economy);
        for (int64_t t = 1; t <= lp.techniques; t++) EXPECT_EQ(plan[t], 0.0f);
        continue;
      }
      const double level = provennetlevel(lp, plan);
      EXPECT_EQ(keepsrows(lp, plan, level), "");
      EXPECT_LE(level, optimum.level * (1 + 1e-9));
      if (economy) {
        EXPECT_GE(level, optimum.level * (1 - 10 * std::max(spread, 0.0) - 1e-5));
      }
    }
  }
  EXPECT_GT(economies, 120);
}

// roundup and rounddown are std::nextafter towards either infinity, bit
// for bit, at the ends of the range, across 0 and on random bits.
TEST(PdhgNetChecks, StepsAreNextafter) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values = {0.0,
                                -0.0,
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                -std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(),
                                inf,
                                -inf,
                                std::numeric_limits<double>::quiet_NaN(),
                                1.0,
                                -1.0,
                                0x1p-1022 - 0x1p-1074};
  lcg random{3};
  for (int n = 0; n < 10000; n++) {
    values.push_back(std::bit_cast<double>((uint64_t{random.next()} << 33) ^
                                           (uint64_t{random.next()} << 11) ^ random.next()));
  }
  for (const double x : values) {
    const double up = std::nextafter(x, inf), down = std::nextafter(x, -inf);
    if (std::isnan(x)) {
      EXPECT_TRUE(std::isnan(roundup(x)) && std::isnan(rounddown(x)));
      continue;
    }
    EXPECT_TRUE(samebits(roundup(x), up)) << x;
    EXPECT_TRUE(samebits(rounddown(x), down)) << x;
  }
}

}  // namespace
}  // namespace ostrel
