// The first-order optimiser's bounds and plans: the bound from prices on a
// model whose optimum and prices are known, and on prices that are wrong;
// the repair of plans that leave the stocks; the runs' stopping rules; and
// random models, whose bounds must bracket the simplex optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "pdhg/pdhg.h"
#include "simplex/planninglp.h"
#include "simplex/simplex.h"
#include "tests/lpmodel.h"

namespace ostrel {
namespace {

planninglp build(const lpmodel& m) {
  planninglp lp;
  const lpfailure f = buildplanninglp(m.techniques(), m.vector(m.targets, "targets"),
                                     m.vector(m.stocks, "resources"), lp);
  EXPECT_TRUE(f.ok());
  return lp;
}

// Products a and b (target 1 each), labour (10) and ore (6).  Technique 1
// makes an a from a labour, technique 2 a b from a labour and an ore.  The
// optimum is 5 (5 of each, all the labour); a labour is worth 1/2 of the
// level, ore nothing, and a and b weigh 1/2 each.
lpmodel twogoods() {
  lpmodel m;
  m.outputs = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  m.inputs = {{0, 0, 1, 0}, {0, 0, 1, 1}};
  m.targets = {1, 1, 0, 0};
  m.stocks = {0, 0, 10, 6};
  return m;
}

// Rows of twogoods' program: targets a, b; stocks labour, ore.
TEST(PdhgBound, OptimalPricesProveTheOptimum) {
  const planninglp lp = build(twogoods());
  ASSERT_EQ(lp.rows(), 4);
  const pricebound b = boundfromprices(lp, {0.5f, 0.5f, 0.5f, 0.0f});
  EXPECT_GE(b.upper, 5.0);
  EXPECT_LE(b.upper, 5.0 * (1 + 1e-14));
  EXPECT_GE(b.k, 1.0);
  EXPECT_LE(b.k, 1.0 + 1e-14);
}

// Wrong prices still bound the optimum from above, only higher: a
// technique whose outputs are worth more than its inputs adds what it can
// gain within the stocks.  Weights of 0 prove nothing.
TEST(PdhgBound, WrongPricesGiveHigherBounds) {
  const planninglp lp = build(twogoods());
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    const char* what;
    std::vector<float> prices;
    double upper;  // exact
  };
  const row rows[] = {
      // At k = 2/3 (see pdhg.h): 6.5 x 2/3 + (0.5 - 1/3) x 10.
      {"ore priced too", {0.5f, 0.5f, 0.5f, 0.25f}, 6},
      {"all weight on a", {1, 0, 0.5f, 0}, 10},
      {"scaled by 4", {2, 2, 2, 0}, 5},
      {"a negative price counts as 0", {0.5f, 0.5f, 0.5f, -3}, 5},
      // Technique 1 then gains 1/2 a unit, at most 10 units: 5 + 6 ore x 1 - 0.5 x 6.
      {"labour free", {0.5f, 0.5f, 0, 1}, 8},
      {"no weight on the targets", {0, 0, 1, 1}, inf},
  };
  for (const row& r : rows) {
    const double upper = boundfromprices(lp, r.prices).upper;
    EXPECT_GE(upper, r.upper) << r.what;
    EXPECT_LE(upper, r.upper * (1 + 1e-14)) << r.what;
  }
  // Random prices: never below the optimum.
  lcg random{42};
  for (int n = 0; n < 200; n++) {
    std::vector<float> prices(4);
    for (float& p : prices) p = static_cast<float>(random.uniform());
    EXPECT_GE(boundfromprices(lp, prices).upper, 5.0) << "draw " << n;
  }
}

// L* of `m`, certified by the simplex optimiser.
double simplexoptimum(const lpmodel& m) {
  lpoptimum simplex;
  lpsettings settings;
  settings.phase2 = false;
  const lpfailure f = solveplanninglp(m.techniques(), m.vector(m.targets, "targets"),
                                      m.vector(m.stocks, "resources"), settings, simplex);
  EXPECT_TRUE(f.ok()) << f.detail;
  return simplex.level;
}

// Whether `intensities`, summed in double from the model, keep within
// every stock.
bool withinstocks(const lpmodel& m, const array1<float>& intensities) {
  for (size_t j = 0; j < m.stocks.size(); j++) {
    double used = 0.0;
    for (size_t t = 0; t < m.inputs.size(); t++) {
      used += static_cast<double>(m.inputs[t][j]) * intensities[static_cast<int64_t>(t) + 1];
    }
    if (used > 0.0 && used > m.stocks[j]) return false;
  }
  return true;
}

// Without prices, each target product's makers at the most the stocks let
// them run: b can reach 6 (the ore), a 10.  With no ore, b none at all: the
// bound proves the optimum of 0 that near-optimal prices only approach.
TEST(PdhgBound, CapacitiesAloneBoundTheLevel) {
  lpmodel m = twogoods();
  const double six = boundfromcapacities(build(m)).upper;  // rounded up
  EXPECT_GE(six, 6.0);
  EXPECT_LE(six, 6.0 * (1 + 1e-14));
  m.stocks[3] = 0;
  EXPECT_EQ(boundfromcapacities(build(m)).upper, 0.0);
  pdhgoptimum o;
  solvepdhgplan(build(m), pdhgrequest(), o);
  EXPECT_TRUE(o.reached);
  EXPECT_EQ(o.upper, 0.0);
}

// Plans that leave the stocks, run backwards or fall short are brought
// within the stocks; their proven level never passes the optimum.
TEST(PdhgRepair, PlansComeBackWithinTheStocks) {
  const lpmodel m = twogoods();
  const planninglp lp = build(m);
  struct row {
    const char* what;
    std::vector<double> x;
    double level;  // the repaired plan's level, to 1e-6
  };
  const row rows[] = {
      {"the optimum", {5, 5}, 5},
      {"twice the stocks", {12, 12}, 5},
      {"short of the stocks", {1, 1}, 5},
      // Technique 2 comes down to the ore there is (6); the ore, used up,
      // keeps the whole plan from growing: (1, 6), level 1.
      {"ore overdrawn", {1, 7}, 1},
      {"one backwards", {-3, 5}, 0},
      {"nothing", {0, 0}, 0},
  };
  for (const row& r : rows) {
    array1<float> plan;
    EXPECT_TRUE(repairplan(lp, findmainmakers(lp), r.x, 0.0, plan)) << r.what;
    EXPECT_TRUE(withinstocks(m, plan)) << r.what;
    const double level = provenlevel(lp, plan);
    EXPECT_LE(level, 5.0) << r.what;
    EXPECT_NEAR(level, r.level, 1e-6 * 5) << r.what;
    EXPECT_LE(level, planlevel(lp, plan)) << r.what;
  }
}

TEST(PdhgSolve, ReachesTheRequestedGapOnAKnownModel) {
  const planninglp lp = build(twogoods());
  for (double gap : {1e-3, 1e-6, 1e-9}) {
    pdhgrequest request;
    request.gap = gap;
    pdhgoptimum o;
    solvepdhgplan(lp, request, o);
    EXPECT_TRUE(o.reached) << gap;
    EXPECT_LE(o.gap, gap);
    EXPECT_LE(o.lower, 5.0);
    EXPECT_GE(o.upper, 5.0);
    EXPECT_EQ(o.gap, relativegap(o.lower, o.upper));
    EXPECT_NEAR(o.valuations[2], 0.5, 1e-2);
    EXPECT_NEAR(o.valuations[3], 0.0, 1e-2);
  }
}

// An iteration limit stops the run with bounds that still hold, and says
// the gap was not reached.
TEST(PdhgSolve, IterationLimitStopsWithValidBounds) {
  lcg random{7};
  for (int n = 0; n < 20; n++) {
    const lpmodel m = randommodel(random);
    const planninglp lp = build(m);
    const double optimum = simplexoptimum(m);
    pdhgrequest request;
    request.gap = 0.0;
    request.limits.maxiterations = 10;
    request.limits.checkevery = 4;
    pdhgoptimum o;
    solvepdhgplan(lp, request, o);
    EXPECT_LE(o.stats.iterations, 10);
    EXPECT_FALSE(o.stats.stoppedbycheck && o.gap > 0.0);
    EXPECT_LE(o.lower, optimum * (1 + 1e-9)) << n;
    EXPECT_GE(o.upper, optimum * (1 - 1e-9)) << n;
    EXPECT_TRUE(withinstocks(m, o.intensities)) << n;
  }
}

// Random models with coefficients over eight orders of magnitude: the run
// reaches 1e-6 and its bounds bracket the simplex optimum.
TEST(PdhgSolve, BoundsBracketTheSimplexOptimum) {
  lcg random{0x9E3779B97F4A7C15u};
  for (int n = 0; n < 40; n++) {
    SCOPED_TRACE("model " + std::to_string(n));
    const lpmodel m = randommodel(random);
    const planninglp lp = build(m);
    const double optimum = simplexoptimum(m);
    pdhgoptimum o;
    solvepdhgplan(lp, pdhgrequest(), o);
    EXPECT_TRUE(o.reached) << o.gap << " after " << o.stats.iterations << " " << o.lower << " " << o.upper << " " << optimum;
    EXPECT_LE(o.lower, optimum * (1 + 1e-9));
    EXPECT_GE(o.upper, optimum * (1 - 1e-9));
    EXPECT_TRUE(withinstocks(m, o.intensities));
  }
}

// The products shared among threads, or on the lines as built instead of
// packed ones, give the same run, bit for bit, as one thread: every
// iterate, bound and plan, on random models and on one smaller than the
// threads (parts with nothing to do).
TEST(PdhgSolve, ThreadsChangeNothing) {
  lcg random{11};
  std::vector<lpmodel> models{twogoods()};
  for (int n = 0; n < 10; n++) models.push_back(randommodel(random));
  for (size_t n = 0; n < models.size(); n++) {
    const planninglp lp = build(models[n]);
    pdhgoptimum one;
    pdhgrequest request;
    request.limits.threads = 1;
    solvepdhgplan(lp, request, one);
    for (int threads : {2, 5, 0}) {
      // 0: one thread, the lines as built.
      request.limits.threads = threads > 0 ? threads : 1;
      request.limits.packed = threads > 0;
      pdhgoptimum more;
      solvepdhgplan(lp, request, more);
      EXPECT_EQ(more.stats.iterations, one.stats.iterations) << n << " " << threads;
      EXPECT_EQ(more.lower, one.lower) << n << " " << threads;
      EXPECT_EQ(more.upper, one.upper) << n << " " << threads;
      for (int64_t t = 1; t <= lp.techniques; t++) EXPECT_EQ(more.intensities[t], one.intensities[t]);
      for (int64_t p = 0; p < lp.products; p++) EXPECT_EQ(more.valuations[p], one.valuations[p]);
    }
  }
}

// Under the net balance: bread from flour and labour, flour from labour,
// 10 labour, a target of 1 bread.  The mill and the oven each run at 5,
// L* = 5; bread is worth 1, flour and labour 1/2.
planninglp bakery() {
  lpmodel m;
  m.outputs = {{0, 1, 0}, {1, 0, 0}};  // the mill, the oven
  m.inputs = {{0, 0, 1}, {0, 1, 1}};
  m.targets = {1, 0, 0};
  m.stocks = {0, 0, 10};
  planninglp lp;
  EXPECT_TRUE(buildnetlp(m.techniques(), m.vector(m.targets, "targets"), m.vector(m.stocks, "resources"), lp).ok());
  return lp;
}

// Any prices bound the net optimum from above: the right ones prove it;
// a technique that profits adds what it can gain within the labour it can
// get (a free labour: 10 more, flour too dear: the mill's 15 more); no
// weight on the target proves nothing.
TEST(PdhgNetBound, AnyPricesBoundTheOptimum) {
  const planninglp lp = bakery();
  ASSERT_EQ(lp.rows(), 3);  // bread, flour, labour
  const double inf = std::numeric_limits<double>::infinity();
  struct row {
    const char* what;
    std::vector<float> prices;
    double upper;
  } rows[] = {
      {"the optimal prices", {1.0f, 0.5f, 0.5f}, 5.0},
      {"labour free", {1.0f, 0.5f, 0.0f}, 10.0},
      {"flour too dear", {1.0f, 2.0f, 0.5f}, 20.0},
      {"negative prices count as 0", {1.0f, -3.0f, 0.5f}, 10.0},
      {"no weight on bread", {0.0f, 0.5f, 0.5f}, inf},
  };
  for (const row& r : rows) {
    const pricebound b = boundfromnetprices(lp, r.prices);
    EXPECT_GE(b.upper, r.upper) << r.what;
    EXPECT_LE(b.upper, r.upper * (1 + 1e-12)) << r.what;
  }
}

// Lowering the prices of what profitable techniques make proves the
// optimum from prices that are too high on an output; prices far off
// (labour free) may lose the weight on bread, which is why the run keeps
// the better of the two bounds.
TEST(PdhgNetBound, RepairedPricesProveTheOptimum) {
  const planninglp lp = bakery();
  const std::vector<int32_t> mainoutput = findmainoutputs(lp);
  ASSERT_EQ(mainoutput, (std::vector<int32_t>{1, 0}));
  struct row {
    const char* what;
    std::vector<float> prices;
    double upper;
  } rows[] = {
      {"the optimal prices", {1.0f, 0.5f, 0.5f}, 5.0},
      {"bread too dear", {1.5f, 0.5f, 0.5f}, 5.0},
      {"flour too dear", {1.0f, 2.0f, 0.5f}, 5.0},
      {"negative prices count as 0", {1.0f, -3.0f, 0.5f}, 10.0},
      {"labour free", {1.0f, 0.5f, 0.0f}, std::numeric_limits<double>::infinity()},
  };
  for (const row& r : rows) {
    std::vector<float> prices = r.prices;
    repairnetprices(lp, mainoutput, prices);
    for (float p : prices) EXPECT_GE(p, 0.0f) << r.what;
    const pricebound b = boundfromnetprices(lp, prices);
    EXPECT_GE(b.upper, 5.0) << r.what;
    EXPECT_LE(b.upper, r.upper * (1 + 1e-12)) << r.what;
  }
}

// Net plans that overdraw the labour, fall short of flour or run backwards
// come back within every balance row, at a proven level near the optimum
// they were near; the run reaches the gap with the optimum between its
// bounds.
TEST(PdhgNetBound, RepairAndRun) {
  const planninglp lp = bakery();
  for (const std::vector<double>& x : {std::vector<double>{4, 6}, {-1, 3}, {5.001, 4.999}}) {
    array1<float> plan;
    ASSERT_TRUE(repairnetplan(lp, findmainmakers(lp), x, 5.0, plan));
    std::vector<double> intensities = {plan[1], plan[2]};
    const double level = provennetlevel(lp, plan);
    EXPECT_EQ(certifyplan(lp, intensities, level), "") << x[0] << " " << x[1];
    EXPECT_LE(level, 5.0);
    EXPECT_GE(level, 5.0 * (1 - 1e-3)) << x[0] << " " << x[1];
  }
  pdhgoptimum o;
  solvepdhgplan(lp, pdhgrequest(), o);
  EXPECT_TRUE(o.reached) << o.gap;
  EXPECT_LE(o.lower, 5.0);
  EXPECT_GE(o.upper, 5.0);
  EXPECT_NEAR(o.valuations[2], 0.5, 1e-5);
}

}  // namespace
}  // namespace ostrel
