// The simplex optimiser on models small enough to solve by hand: the
// example, a model of joint production, models the linear program cannot
// take, zero stocks; and the certificate, fed the right answer and wrong ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "simplex/planninglp.h"
#include "simplex/simplex.h"
#include "tests/lpmodel.h"

namespace ostrel {
namespace {

struct solved {
  lpfailure failure;
  lpoptimum optimum;
};

solved solve(const lpmodel& m, const lpsettings& settings = {}) {
  solved s;
  s.failure = solveplanninglp(m.techniques(), m.vector(m.targets, "targets"),
                              m.vector(m.stocks, "resources"), settings, s.optimum);
  return s;
}

planninglp build(const lpmodel& m) {
  planninglp lp;
  lpfailure f = buildplanninglp(m.techniques(), m.vector(m.targets, "targets"),
                                m.vector(m.stocks, "resources"), lp);
  EXPECT_TRUE(f.ok());
  return lp;
}

// What the reported plan promises: intensities not below 0, within every
// stock when summed in double from the coefficients as read, and reaching
// the certified level to the printed plan's tolerance.
void expectreportableplan(const lpmodel& m, const lpoptimum& o) {
  const size_t T = m.outputs.size();
  ASSERT_EQ(o.intensities.size(), static_cast<int64_t>(T));
  double level = std::numeric_limits<double>::infinity();
  for (size_t j = 0; j < m.targets.size(); j++) {
    double used = 0.0, made = 0.0;
    for (size_t t = 0; t < T; t++) {
      const double x = o.intensities[static_cast<int64_t>(t) + 1];
      used += static_cast<double>(m.inputs[t][j]) * x;
      made += static_cast<double>(m.outputs[t][j]) * x;
    }
    bool used_any = false;
    for (size_t t = 0; t < T; t++) used_any = used_any || m.inputs[t][j] != 0.0f;
    if (used_any) {
      EXPECT_LE(used, static_cast<double>(m.stocks[j])) << "product " << j;
    }
    if (m.targets[j] > 0.0f) level = std::fmin(level, made / m.targets[j]);
  }
  for (size_t t = 0; t < T; t++) EXPECT_GE(o.intensities[static_cast<int64_t>(t) + 1], 0.0f);
  EXPECT_GE(level, o.level * (1.0 - kPrintedPlanTolerance));
}

// The example of examples/: bread, flour, grain, steel, coal, machines,
// labour, land; bakery, mill, farm, terrace farm, colliery, steelworks,
// machine shop.
lpmodel example() {
  lpmodel m;
  m.inputs = {{0, 0.8f, 0, 0, 0.1f, 0.02f, 0.5f, 0}, {0, 0, 1.25f, 0, 0, 0.05f, 0.2f, 0},
              {0, 0, 0, 0, 0, 0.1f, 1, 2},           {0, 0, 0, 0, 0, 0.05f, 2, 1},
              {0, 0, 0, 0, 0, 0.1f, 1.5f, 0},        {0, 0, 0, 0, 1.5f, 0.2f, 1, 0},
              {0, 0, 0, 0.5f, 0.2f, 0, 2, 0}};
  m.outputs = {{1, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0},
               {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0},
               {0, 0, 0, 0, 0, 1, 0, 0}};
  m.targets = {100, 0, 0, 10, 0, 5, 0, 0};
  m.stocks = {0, 20, 40, 10, 30, 25, 1000, 400};
  return m;
}

// Flour binds: the bakery alone makes bread and the mill's flour is no
// stock, so L* = 20 / 0.8 / 100 with 0.8 as read (single precision), one
// more unit of flour adds 1 / (0.8 x 100) to it, and no other stock binds.
// Phase 2 keeps bread at 25 and spends the rest on steel / 10 + machines / 5:
// the steel stock caps the machine shop at 20; the coal left after bakery
// and machine shop runs the steelworks.
TEST(SimplexExample, LevelValuationsAndPhaseTwoByHand) {
  const lpmodel m = example();
  solved s = solve(m);
  ASSERT_TRUE(s.failure.ok()) << s.failure.detail;
  const double flour = 20.0, perbread = 0.8f;
  const double level = flour / perbread / 100.0;
  EXPECT_NEAR(s.optimum.level, level, 1e-9 * level);
  EXPECT_LT(s.optimum.level, 0.25);  // 0.8 as read is a little above 0.8
  EXPECT_NEAR(s.optimum.valuations[1], 1.0 / (perbread * 100.0), 1e-9);
  for (int64_t j : {0, 2, 3, 4, 5, 6, 7}) EXPECT_NEAR(s.optimum.valuations[j], 0.0, 1e-9) << j;

  const double bread = flour / perbread, machines = 10.0 / 0.5;
  const double steel =
      (30.0 - static_cast<double>(0.1f) * bread - static_cast<double>(0.2f) * machines) / 1.5;
  EXPECT_NEAR(s.optimum.phase2, bread / 100 + steel / 10 + machines / 5, 1e-8);
  const std::vector<double> expected = {bread, 0, 0, 0, 0, steel, machines};
  for (int64_t t = 1; t <= 7; t++) {
    EXPECT_NEAR(s.optimum.intensities[t], expected[static_cast<size_t>(t - 1)], 1e-5) << t;
  }
  expectreportableplan(m, s.optimum);
  EXPECT_GT(s.optimum.iterations, 0);
}

// Two target products A (target 3) and B (target 2) and two stocks: the
// first technique makes 1 A and 2 B from one unit of R1, the second 3 A from
// one unit each of R1 and R2.  With R1 = 10 and R2 = 5 both targets bind:
// x1 = L, x2 = 2L/3, x1 + x2 = 10, so L* = 6 at x = (6, 4), R2 has slack.
// Duals: yA = yB = 0.2 (3 yA + 2 yB = 1 and x1 prices yA + 2 yB = 3 yA), the
// price of R1 is 0.6 and 10 x 0.6 = 6.  Phase 2 maximises 4/3 x1 + x2 with
// x1 + 3 x2 >= 18, which holds it at the same plan: 12.
TEST(SimplexJointProduction, OptimumAndValuationsByHand) {
  lpmodel m;
  m.outputs = {{1, 2, 0, 0}, {3, 0, 0, 0}};
  m.inputs = {{0, 0, 1, 0}, {0, 0, 1, 1}};
  m.targets = {3, 2, 0, 0};
  m.stocks = {0, 0, 10, 5};
  solved s = solve(m);
  ASSERT_TRUE(s.failure.ok()) << s.failure.detail;
  EXPECT_NEAR(s.optimum.level, 6.0, 1e-9);
  EXPECT_NEAR(s.optimum.phase2, 12.0, 1e-8);
  EXPECT_NEAR(s.optimum.intensities[1], 6.0f, 1e-5f);
  EXPECT_NEAR(s.optimum.intensities[2], 4.0f, 1e-5f);
  EXPECT_NEAR(s.optimum.valuations[2], 0.6f, 1e-7f);
  EXPECT_EQ(s.optimum.valuations[3], 0.0f);
  expectreportableplan(m, s.optimum);
}

// Product A (target 1) is made only from R, of which there is none; B
// (target 1) from S, of which there are 10.  L* = 0; phase 2 still runs the
// second technique on all of S, and the first stays at exactly 0.
TEST(SimplexZeroStocks, LevelZeroStillPlansWhatTheStocksAllow) {
  lpmodel m;
  m.outputs = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  m.inputs = {{0, 0, 1, 0}, {0, 0, 0, 2}};
  m.targets = {1, 1, 0, 0};
  m.stocks = {0, 0, 0, 10};
  solved s = solve(m);
  ASSERT_TRUE(s.failure.ok()) << s.failure.detail;
  EXPECT_EQ(s.optimum.level, 0.0);
  EXPECT_EQ(s.optimum.intensities[1], 0.0f);
  EXPECT_NEAR(s.optimum.intensities[2], 5.0f, 1e-5f);
  expectreportableplan(m, s.optimum);

  // Every stock 0: nothing runs.
  m.stocks = {0, 0, 0, 0};
  s = solve(m);
  ASSERT_TRUE(s.failure.ok()) << s.failure.detail;
  EXPECT_EQ(s.optimum.level, 0.0);
  EXPECT_EQ(s.optimum.intensities[1], 0.0f);
  EXPECT_EQ(s.optimum.intensities[2], 0.0f);
}

// A plan in double that rounds to single precision over a stock of 0 by a
// hair: the technique drawing on it stops rather than overdraw it.  On a
// positive stock the plan is scaled down until it keeps within it.
TEST(SimplexZeroStocks, RoundingNeverOverdrawsAStock) {
  // Technique 1 uses one R, technique 2 gives one R back (an input below 0)
  // and uses one S; target on A, made by both.
  lpmodel m;
  m.outputs = {{1, 0, 0}, {1, 0, 0}};
  m.inputs = {{0, 1, 0}, {0, -1, 1}};
  m.targets = {1, 0, 0};
  m.stocks = {0, 0, 10};
  const planninglp lp = build(m);
  array1<float> x;
  // 0.1f itself, and a double just below it that rounds down past it.
  ASSERT_TRUE(roundplan(lp, {static_cast<double>(0.1f), static_cast<double>(0.1f) - 1e-12}, x));
  EXPECT_EQ(x[1], 0.0f);
  EXPECT_EQ(x[2], std::nextafter(0.1f, 0.0f));

  m.stocks = {0, 1, 10};
  const planninglp positive = build(m);
  ASSERT_TRUE(roundplan(positive, {1.5, 0.5 - 1e-12}, x));
  EXPECT_LE(static_cast<double>(x[1]) - static_cast<double>(x[2]), 1.0);
  EXPECT_GT(x[1], 1.49f);
}

// Models the linear program cannot take, each with what the failure names.
TEST(SimplexRefusals, ModelsTheProgramCannotTake) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  using kind = lpfailure::kind;
  using cell = lpfailure::cell;
  struct refusal {
    const char* what;
    std::function<void(lpmodel&)> change;
    kind expected;
    cell where;        // notfinite only
    int64_t technique; // notfinite (input, output), freetechnique
    int64_t product;
  } refusals[] = {
      {"target not finite", [&](lpmodel& m) { m.targets[1] = nan; }, kind::notfinite, cell::target, 0, 1},
      {"stock not finite", [&](lpmodel& m) { m.stocks[2] = inf; }, kind::notfinite, cell::stock, 0, 2},
      {"input not finite", [&](lpmodel& m) { m.inputs[1][3] = inf; }, kind::notfinite, cell::input, 2, 3},
      {"output not finite", [&](lpmodel& m) { m.outputs[0][1] = -inf; }, kind::notfinite, cell::output, 1, 1},
      // Targets before stocks before techniques; inputs before outputs.
      {"targets first",
       [&](lpmodel& m) {
         m.inputs[0][2] = nan;
         m.stocks[3] = inf;
         m.targets[0] = inf;
       },
       kind::notfinite, cell::target, 0, 0},
      {"inputs before outputs",
       [&](lpmodel& m) {
         m.outputs[1][0] = nan;
         m.inputs[1][3] = nan;
       },
       kind::notfinite, cell::input, 2, 3},
      {"no target above 0", [&](lpmodel& m) { m.targets = {0, -1, 0, 0}; }, kind::notarget, cell::input, 0, -1},
      {"a target product made from no stock",
       [&](lpmodel& m) { m.inputs[1] = {0, 0, 0, 0}; }, kind::freetechnique, cell::input, 2, 0},
      {"made by a technique that only gives back",
       [&](lpmodel& m) { m.inputs[1] = {0, 0, -1, 0}; }, kind::freetechnique, cell::input, 2, 0},
      {"a negative stock nothing gives back", [&](lpmodel& m) { m.stocks[3] = -1; },
       kind::negativestock, cell::input, 0, 3},
  };
  for (const refusal& r : refusals) {
    lpmodel m;
    m.outputs = {{1, 2, 0, 0}, {3, 0, 0, 0}};
    m.inputs = {{0, 0, 1, 0}, {0, 0, 1, 1}};
    m.targets = {3, 2, 0, 0};
    m.stocks = {0, 0, 10, 5};
    r.change(m);
    solved s = solve(m);
    EXPECT_EQ(s.failure.what, r.expected) << r.what;
    EXPECT_TRUE(s.failure.invalidmodel()) << r.what;
    EXPECT_EQ(s.failure.product, r.product) << r.what;
    if (r.expected == kind::notfinite) {
      EXPECT_EQ(s.failure.where, r.where) << r.what;
      EXPECT_EQ(s.failure.technique, r.technique) << r.what;
      EXPECT_FALSE(std::isfinite(s.failure.value)) << r.what;
    }
    if (r.expected == kind::freetechnique) {
      EXPECT_EQ(s.failure.technique, r.technique) << r.what;
    }
  }
}

// A stock below 0 that a technique gives back is a plan the technique must
// run for: here at least 1 of the 10 stocks of S, and the level is 10.
TEST(SimplexRefusals, NegativeStockGivenBackIsAModel) {
  lpmodel m;
  m.outputs = {{1, 0, 0}};
  m.inputs = {{0, -1, 1}};
  m.targets = {1, 0, 0};
  m.stocks = {0, -1, 10};
  solved s = solve(m);
  ASSERT_TRUE(s.failure.ok()) << s.failure.detail;
  EXPECT_NEAR(s.optimum.level, 10.0, 1e-8);
}

// A wrong answer, however it comes, is not reported: the tampered candidate
// fails the certificate in every attempt.
TEST(SimplexCertificate, TamperedAnswerIsNeverCertified) {
  int attempts = 0;
  lpsettings settings;
  settings.tamper = [&](lpcandidate& c) {
    attempts++;
    c.level *= 1.01;
  };
  solved s = solve(example(), settings);
  EXPECT_EQ(s.failure.what, lpfailure::kind::uncertified);
  EXPECT_FALSE(s.failure.invalidmodel());
  EXPECT_NE(s.failure.detail.find("short of level"), std::string::npos) << s.failure.detail;
  EXPECT_GT(attempts, 1);  // a refused answer is tried again another way
}

// The optimum of the example, by hand (see above), as the certificate sees
// it: a plan that makes at least the level of every target, the target dual
// of bread 1/100 and the price of flour 1/(100 x 0.8).
struct examplecandidate {
  planninglp lp = build(example());
  lpcandidate c;
  examplecandidate() {
    const double bread = 20.0 / static_cast<double>(0.8f);
    c.level = bread / 100.0;
    c.plan = {bread, 0, 0, 0, 0, 10 * c.level, 5 * c.level};
    c.targetduals.assign(static_cast<size_t>(lp.targetrows), 0.0);
    c.targetduals[0] = 0.01;
    c.stockprices.assign(static_cast<size_t>(lp.rows() - lp.targetrows), 0.0);
    price(1) = 0.01 / static_cast<double>(0.8f);
  }
  // The price of product j's stock row.
  double& price(int64_t j) {
    for (int64_t r = lp.targetrows; r < lp.rows(); r++) {
      if (lp.rowproduct[static_cast<size_t>(r)] == j) return c.stockprices[static_cast<size_t>(r - lp.targetrows)];
    }
    throw std::logic_error("no stock row");
  }
};

TEST(SimplexCertificate, AcceptsTheOptimumAndRejectsWrongAnswers) {
  struct answer {
    const char* what;
    std::function<void(examplecandidate&)> change;
    const char* failure;  // what the certificate's text begins with; "" for a pass
  } answers[] = {
      {"the optimum", [](examplecandidate&) {}, ""},
      // The test is relative: an error far below the tolerance passes.
      {"flour overdrawn by 1e-12 of it", [](examplecandidate& e) { e.c.plan[0] *= 1 + 1e-12; }, ""},
      {"flour overdrawn", [](examplecandidate& e) { e.c.plan[0] *= 1.001; },
       "the stock row of product 2 uses"},
      {"steel overdrawn by the machine shop", [](examplecandidate& e) { e.c.plan[6] = 21; },
       "the stock row of product 4 uses"},
      {"machines short of the level", [](examplecandidate& e) { e.c.plan[6] = 1.2; },
       "the target row of product 6 makes"},
      {"a level above what the plan makes", [](examplecandidate& e) { e.c.level *= 1.0001; },
       "the target row of product 1 makes"},
      {"a negative intensity", [](examplecandidate& e) { e.c.plan[1] = -1; },
       "the intensity of technique 2 is -1"},
      {"an intensity that is not a number", [](examplecandidate& e) { e.c.plan[4] = NAN; },
       "the intensity of technique 5 is"},
      {"a negative level", [](examplecandidate& e) { e.c.level = -0.25; }, "the level is -0.25"},
      {"a negative target dual", [](examplecandidate& e) { e.c.targetduals[1] = -0.001; },
       "the dual of target row 2 is"},
      {"a negative stock price", [](examplecandidate& e) { e.price(7) = -0.001; },
       "the price of stock row 7 is"},
      {"steel valued, its inputs not", [](examplecandidate& e) { e.c.targetduals[1] = 0.1; },
       "technique 6 makes outputs worth"},
      {"flour priced below what bread is worth", [](examplecandidate& e) { e.price(1) *= 0.9; },
       "technique 1 makes outputs worth"},
      {"duals weighing the targets at one half",
       [](examplecandidate& e) {
         for (double& y : e.c.targetduals) y /= 2;
         for (double& p : e.c.stockprices) p /= 2;
       },
       "the target duals weigh the targets 0.5"},
      {"coal priced though it does not bind", [](examplecandidate& e) { e.price(4) = 0.01; },
       "the stocks are priced at"},
      // Feasible, and the duals too, but not the optimum.
      {"a level below the optimum", [](examplecandidate& e) { e.c.level *= 0.99; },
       "the stocks are priced at"},
      {"a plan of the wrong length", [](examplecandidate& e) { e.c.plan.pop_back(); },
       "the plan has the wrong length"},
      {"duals of the wrong length", [](examplecandidate& e) { e.c.stockprices.push_back(0); },
       "the duals have the wrong length"},
  };
  for (const answer& a : answers) {
    examplecandidate e;
    a.change(e);
    const std::string verdict = certifyoptimum(e.lp, e.c);
    if (*a.failure == '\0') {
      EXPECT_EQ(verdict, "") << a.what;
    } else {
      EXPECT_EQ(verdict.rfind(a.failure, 0), 0u) << a.what << ": " << verdict;
    }
  }
}

// certifyplan judges only the plan against a level: any feasible plan passes
// at the level it reaches, whatever the duals.
TEST(SimplexCertificate, PlanAloneIsJudgedAtItsOwnLevel) {
  examplecandidate e;
  EXPECT_EQ(certifyplan(e.lp, std::vector<double>(7, 0.0), 0.0), "");
  EXPECT_EQ(certifyplan(e.lp, {10, 0, 0, 0, 0, 1, 0.5}, 0.1), "");
  EXPECT_EQ(certifyplan(e.lp, {10, 0, 0, 0, 0, 1, 0.5}, 0.11).rfind("the target row of product", 0), 0u);
  EXPECT_EQ(certifyplan(e.lp, e.c.plan, NAN).rfind("the level is", 0), 0u);
  EXPECT_EQ(certifyplan(e.lp, {0, 0, 0, 0, 300, 0, 0}, 0.0).rfind("the stock row of product 6 uses", 0), 0u);
}

// Under the net balance: the mill makes a loaf from 2 of grain (10 in
// stock), the sieve a unit of dust from one of chaff (1 in stock), and bread
// is the one target.  L* = 5; bread is worth 1, grain 1/2, and chaff and
// dust, which do not bind, next to nothing.  The sieve's gain is judged
// against the prices' size, not against its own tiny terms: a gain that is
// rounding beside the price of bread passes, a real one does not.
TEST(SimplexCertificate, NetGainsAreJudgedAgainstTheDearestPrice) {
  lpmodel m;  // bread, grain, chaff, dust
  m.outputs = {{1, 0, 0, 0}, {0, 0, 0, 1}};
  m.inputs = {{0, 2, 0, 0}, {0, 0, 1, 0}};
  m.targets = {1, 0, 0, 0};
  m.stocks = {0, 10, 1, 0};
  planninglp lp;
  ASSERT_TRUE(buildnetlp(m.techniques(), m.vector(m.targets, "targets"),
                         m.vector(m.stocks, "resources"), lp).ok());
  ASSERT_EQ(lp.rows(), 4);
  struct answer {
    const char* what;
    double chaff, dust;  // their prices
    const char* failure;  // what the certificate's text begins with; "" for a pass
  } answers[] = {
      {"chaff and dust at 0", 0, 0, ""},
      {"the sieve gaining 1e-18 on prices of 1e-12", 1e-12, 1e-12 + 1e-18, ""},
      {"the sieve gaining 1e-8", 1e-12, 1e-8, "technique 2 makes"},
  };
  for (const answer& a : answers) {
    lpcandidate c;
    c.level = 5;
    c.plan = {5, 0};
    c.targetduals = {1, 0.5, a.chaff, a.dust};
    const std::string verdict = certifyoptimum(lp, c);
    if (*a.failure == '\0') {
      EXPECT_EQ(verdict, "") << a.what;
    } else {
      EXPECT_EQ(verdict.rfind(a.failure, 0), 0u) << a.what << ": " << verdict;
    }
  }
}

// Under the net balance, too, phase 2 stops at its iteration limit, and at
// its limit of work, with the plan it has, which holds L*, and says which;
// without a limit it reaches its optimum, which makes at least as much of
// the targets.
TEST(SimplexNetPhaseTwo, StopsAtItsLimitWithAPlanThatHoldsTheLevel) {
  lpmodel m = example();
  planninglp lp;
  ASSERT_TRUE(buildnetlp(m.techniques(), m.vector(m.targets, "targets"),
                         m.vector(m.stocks, "resources"), lp).ok());
  lpsettings full;
  full.balance = lpbalance::net;
  const solved a = solve(m, full);
  ASSERT_TRUE(a.failure.ok()) << a.failure.detail;
  EXPECT_FALSE(a.optimum.phase2stopped);
  EXPECT_GT(a.optimum.phase2worklimit, a.optimum.phase2work);
  struct limit {
    const char* what;
    int64_t iterations, work;
    bool bywork;
  } limits[] = {{"one iteration", 1, 0, false}, {"one unit of work", 0, 1, true}};
  for (const limit& l : limits) {
    SCOPED_TRACE(l.what);
    lpsettings stopped = full;
    stopped.phase2limit = l.iterations;
    stopped.phase2work = l.work;
    const solved b = solve(m, stopped);
    ASSERT_TRUE(b.failure.ok()) << b.failure.detail;
    EXPECT_TRUE(b.optimum.phase2stopped);
    EXPECT_EQ(b.optimum.phase2work > b.optimum.phase2worklimit, l.bywork);
    EXPECT_EQ(a.optimum.level, b.optimum.level);
    EXPECT_EQ(certifyplan(lp, b.optimum.plan, b.optimum.level), "");
    // Clp perturbs the costs, hence the tolerance.
    EXPECT_LE(b.optimum.phase2, a.optimum.phase2 * (1 + 1e-7));
  }
}

// Random models (a fixed sequence), coefficients over eight orders of
// magnitude and many zeros: every one is certified, and its reported plan
// keeps within the stocks in double and reaches the level.
TEST(SimplexRandomModels, ReportedPlansKeepWithinTheStocks) {
  lcg random{0x9E3779B97F4A7C15u};
  for (int n = 0; n < 40; n++) {
    const lpmodel m = randommodel(random);
    solved s = solve(m);
    ASSERT_TRUE(s.failure.ok()) << "model " << n << ": " << s.failure.detail;
    SCOPED_TRACE("model " + std::to_string(n));
    expectreportableplan(m, s.optimum);
  }
}

// Phase 2 stopped at an iteration limit of 1 (`stopped`), beside the same
// model solved in full (`full`) and without phase 2 (`first`): the level is
// L* all the same, the plan is reportable, and its sum lies between phase
// 1's plan's and phase 2's optimum (Clp perturbs the costs, hence the
// tolerance); a phase 2 that ended within the limit is not called stopped.
// Returns whether it stopped.
bool expectstoppedphasetwo(const lpmodel& m, const solved& full, const solved& first,
                           const solved& stopped) {
  EXPECT_TRUE(stopped.failure.ok()) << stopped.failure.detail;
  if (!stopped.failure.ok()) return false;
  EXPECT_EQ(stopped.optimum.level, full.optimum.level);
  expectreportableplan(m, stopped.optimum);
  const double tolerance = 1e-7 * full.optimum.phase2;
  EXPECT_LE(stopped.optimum.phase2, full.optimum.phase2 + tolerance);
  EXPECT_GE(stopped.optimum.phase2, first.optimum.phase2 - tolerance);
  EXPECT_EQ(stopped.optimum.phase2limit, 1);
  if (!stopped.optimum.phase2stopped) {
    EXPECT_NEAR(stopped.optimum.phase2, full.optimum.phase2, tolerance);
  }
  EXPECT_FALSE(full.optimum.phase2stopped);
  return stopped.optimum.phase2stopped;
}

// The primal simplex from phase 1's basis, stopped after one iteration,
// leaves a plan that holds L*; on some of these models it has not reached
// phase 2's optimum by then.
TEST(SimplexRandomModels, StoppedPhaseTwoHoldsTheLevel) {
  lcg random{0xD1B54A32D192ED03u};
  bool anystopped = false;
  for (int n = 0; n < 40; n++) {
    SCOPED_TRACE("model " + std::to_string(n));
    const lpmodel m = randommodel(random);
    lpsettings nophase2, limited;
    nophase2.phase2 = false;
    limited.phase2limit = 1;
    limited.phase2primal = true;
    const solved full = solve(m), first = solve(m, nophase2);
    if (!full.failure.ok()) continue;
    anystopped = expectstoppedphasetwo(m, full, first, solve(m, limited)) || anystopped;
  }
  EXPECT_TRUE(anystopped);
}

// Models in which every technique has a capacity of its own take phase 2
// by the dual simplex from the columns' bounds; the primal simplex from
// phase 1's basis must reach the same sum, and both plans must be
// reportable.
TEST(SimplexRandomModels, PhaseTwoWaysReachTheSameSum) {
  lcg random{0x2545F4914F6CDD1Du};
  auto next = [&]() { return random.next(); };
  auto uniform = [&]() { return random.uniform(); };
  for (int n = 0; n < 30; n++) {
    SCOPED_TRACE("model " + std::to_string(n));
    const int made = 2 + static_cast<int>(next() % 6);
    const int T = 2 + static_cast<int>(next() % 8);
    const size_t K = static_cast<size_t>(made + T);  // made products, then a capacity per technique
    lpmodel m;
    m.targets.assign(K, 0.0f);
    m.stocks.assign(K, 0.0f);
    for (size_t j = 0; j < static_cast<size_t>(made); j++) {
      if (j == 0 || next() % 3 != 0) m.targets[j] = static_cast<float>(1 + next() % 10);
      m.stocks[j] = static_cast<float>(std::pow(10.0, 3 * uniform()));
    }
    for (int t = 0; t < T; t++) {
      floats out(K, 0.0f), in(K, 0.0f);
      out[static_cast<size_t>(t % made)] = static_cast<float>(0.5 + 1.5 * uniform());
      if (next() % 4 == 0) out[next() % static_cast<uint32_t>(made)] += 0.25f;  // joint production
      for (size_t j = 0; j < static_cast<size_t>(made); j++) {
        if (next() % 3 == 0) in[j] = static_cast<float>(std::pow(10.0, 4 * uniform() - 2));
      }
      const size_t capacity = static_cast<size_t>(made + t);
      in[capacity] = static_cast<float>(0.5 + uniform());
      m.stocks[capacity] = static_cast<float>(1 + 9 * uniform());
      m.outputs.push_back(out);
      m.inputs.push_back(in);
    }
    solved dual = solve(m);
    lpsettings primal;
    primal.phase2primal = true;
    solved warm = solve(m, primal);
    ASSERT_TRUE(dual.failure.ok()) << dual.failure.detail;
    ASSERT_TRUE(warm.failure.ok()) << warm.failure.detail;
    EXPECT_EQ(dual.optimum.level, warm.optimum.level);
    EXPECT_NEAR(dual.optimum.phase2, warm.optimum.phase2, 1e-7 * warm.optimum.phase2);
    expectreportableplan(m, dual.optimum);
    expectreportableplan(m, warm.optimum);
    // The dual simplex stopped short has no plan of its own: phase 1's is kept.
    lpsettings nophase2, limited;
    nophase2.phase2 = false;
    limited.phase2limit = 1;
    const solved first = solve(m, nophase2), stopped = solve(m, limited);
    if (expectstoppedphasetwo(m, dual, first, stopped)) {
      EXPECT_EQ(stopped.optimum.phase2, first.optimum.phase2);
    }
  }
}

}  // namespace
}  // namespace ostrel
