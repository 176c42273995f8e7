// The unit's entry and the driver of a run: model checks, the initial
// search with its random raise, the stopping rules and whole runs.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "optimiser_model.h"
#include "ostrel/ostrel.h"
#include "ostrel/randomgenerator.h"

namespace ostrel {
namespace {

// The caller's five arrays.
struct problem {
  problem(int64_t products, const table& outputs, const table& inputs, const floats& targetvalues,
          const floats& resourcevalues)
      : techniques(techniquetable(products, outputs, inputs)),
        targets(vector0("targets", targetvalues)),
        resources(vector0("resources", resourcevalues)),
        multipliers("multipliers", 0, static_cast<int64_t>(resourcevalues.size()) - 1),
        intensities("intensities", 1, static_cast<int64_t>(outputs.size())) {}

  void run() { ostrelmethod(techniques, targets, resources, multipliers, intensities); }

  model techniques;
  array1<float> targets, resources, multipliers, intensities;
};

// Bread (product 0, target 2) from one unit of flour (product 2, 12 in
// stock); cake (product 1, target 4) from one of flour and one of sugar
// (product 3, plenty).
problem bakery() {
  return problem(4, {{1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 0, -1, 0}, {0, 0, -1, -1}},
                 {2, 4, 0, 0}, {0, 0, 12, 100});
}

TEST(OstrelMethod, PlanMeetsTargetProportionsWithinTheStock) {
  optimiser = optimisers::elvards;
  problem p = bakery();
  p.run();
  // Bread and cake in the proportion 2 : 4, all the flour used.
  EXPECT_NEAR(p.intensities[1], 4.0f, 0.01f);
  EXPECT_NEAR(p.intensities[2], 8.0f, 0.01f);
  EXPECT_FLOAT_EQ(p.intensities[1] + p.intensities[2], 12.0f);
  // The caller's table and stocks come back.
  EXPECT_EQ(valuesof(p.resources), (floats{0, 0, 12, 100}));
  EXPECT_EQ(at(p.techniques, 2, 0, 1), 1.0f);
  EXPECT_EQ(at(p.techniques, 2, 1, 2), -1.0f);
  EXPECT_EQ(valuesof(p.targets), (floats{2, 4, 0, 0}));
}

// A valid model to break: product 0 made from product 1, product 1 from
// nothing.
struct breakage {
  const char* what;
  int64_t products;
  table outputs;
  floats targets, resources;
  invalidmodel::reason why;
  int64_t got, technique;
};

TEST(OstrelMethod, RefusesAnInvalidModelBeforeChangingAnything) {
  using why = invalidmodel::reason;
  const table ok = {{1, 0}, {0, 1}};
  const breakage cases[] = {
      {"target vector too long", 2, ok, {1, 0, 0}, {0, 5}, why::targetcount, 3, 0},
      {"target vector empty", 2, ok, {}, {0, 5}, why::targetcount, 0, 0},
      {"resource vector too short", 2, ok, {1, 0}, {5}, why::resourcecount, 1, 0},
      {"target count is checked first", 2, ok, {1}, {5}, why::targetcount, 1, 0},
      {"technique 2 has no positive output", 2, {{1, 0}, {0, -1}}, {1, 0}, {0, 5},
       why::nooutput, 0, 2},
      {"the first technique without output is named", 2, {{0, 0}, {0, 0}}, {0, 0}, {0, 5},
       why::nooutput, 0, 1},
      {"first target zero", 2, ok, {0, 1}, {0, 5}, why::firsttarget, 0, 0},
      {"first target negative", 2, ok, {-2, 1}, {0, 5}, why::firsttarget, 0, 0},
      {"first target not a number", 2, ok, {std::numeric_limits<float>::quiet_NaN(), 1},
       {0, 5}, why::firsttarget, 0, 0},
  };
  for (const breakage& c : cases) {
    problem p(c.products, c.outputs, {{0, -1}, {0, 0}}, c.targets, c.resources);
    p.multipliers.fill(7.0f);
    p.intensities.fill(7.0f);
    stepsize = 0.5f;
    try {
      p.run();
      ADD_FAILURE() << c.what << ": not refused";
    } catch (const invalidmodel& e) {
      EXPECT_EQ(e.why, c.why) << c.what;
      EXPECT_EQ(e.got, c.got) << c.what;
      EXPECT_EQ(e.products, c.products) << c.what;
      EXPECT_EQ(e.technique, c.technique) << c.what;
    }
    EXPECT_EQ(stepsize, 0.5f) << c.what;
    EXPECT_EQ(at(p.techniques, 1, 1, 1), -1.0f) << c.what;
    EXPECT_EQ(valuesof(p.resources), c.resources) << c.what;
    EXPECT_EQ(p.intensities[1], 7.0f) << c.what;
  }
}

TEST(OstrelMethod, ResultArraysOfTheWrongSizeAreAProgrammingError) {
  problem p(2, {{1, 0}, {0, 1}}, {{0, -1}, {0, 0}}, {1, 0}, {0, 5});
  array1<float> multipliers("multipliers", 0, 2), intensities("intensities", 1, 1);
  EXPECT_THROW(ostrelmethod(p.techniques, p.targets, p.resources, multipliers, p.intensities),
               rangecheckerror);
  EXPECT_THROW(ostrelmethod(p.techniques, p.targets, p.resources, p.multipliers, intensities),
               rangecheckerror);
}

TEST(OstrelMethod, AFailureInsideTheRunGivesTheTableAndStocksBack) {
  // Intensities of the right length but numbered from 0 pass the entry
  // check and fail the run's first sweep, once the model is rescaled (cake's
  // relative target is 2).
  problem p = bakery();
  p.resources[1] = 3.0f;
  setat(p.techniques, 1, 1, 1, -0.7f);
  const array3<float> before = densefrommodel(p.techniques);
  array1<float> intensities("intensities", 0, 1);
  optimiser = optimisers::elvards;
  EXPECT_THROW(ostrelmethod(p.techniques, p.targets, p.resources, p.multipliers, intensities),
               rangecheckerror);
  EXPECT_EQ(valuesof(p.resources), (floats{0, 3, 12, 100}));
  for (int64_t t = 1; t <= 2; t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j <= 3; j++) {
        EXPECT_EQ(at(p.techniques, t, s, j), before(t, s, j)) << t << "," << s << "," << j;
      }
    }
  }
}

TEST(OstrelMethod, NoTechniqueGivesUpAfterOneAttempt) {
  for (int64_t products : {0, 2}) {
    floats targets = products == 0 ? floats{} : floats{2, 4};
    floats resources = products == 0 ? floats{} : floats{4, 6};
    problem p(products, {}, {}, targets, resources);
    try {
      p.run();
      ADD_FAILURE() << products << " products: no failure";
    } catch (const initialsearchfailed& e) {
      EXPECT_EQ(e.trys, 1);
      EXPECT_EQ(std::string(e.what()),
                "after            1 trys could not find initial resolving multipliers");
    }
    // The stocks are given back in the caller's units.
    EXPECT_EQ(valuesof(p.resources), resources);
  }
}

TEST(InitialSearch, RaiseFactorFromTheDrawnLowBits) {
  EXPECT_EQ(runstate::raisefactor(0.1f, 0), 1.1f);
  EXPECT_EQ(runstate::raisefactor(0.1f, 4), 1.15f);
  EXPECT_FLOAT_EQ(runstate::raisefactor(0.1f, 7), 1.1875f);
  EXPECT_FLOAT_EQ(runstate::raisefactor(0.05f, 4), 1.075f);
}

TEST(InitialSearch, RaisesOnlyStarvedPositiveTargetsOneDrawEachUpwards) {
  // Targets (1, 1, -1, 1, 1) with totals (0, 2, 0, NaN, -1): products 0, 3
  // and 4 are starved, product 2 has no positive target.
  testrun m({{1, 0, 0, 0, 0}}, {{0, 0, 0, 0, 0}}, {1, 1, -1, 1, 1}, {0, 0, 0, 0, 0});
  setall(m.run.totals, {0, 2, 0, std::numeric_limits<float>::quiet_NaN(), -1});
  stepsize = 0.1f;
  randomgenerator fresh;
  int draws[4];
  for (int& d : draws) d = fresh.next();
  m.run.raisestarvedmultipliers();
  EXPECT_EQ(valuesof(m.multipliers),
            (floats{runstate::raisefactor(0.1f, draws[0] & 7), 1, 1,
                    runstate::raisefactor(0.1f, draws[1] & 7),
                    runstate::raisefactor(0.1f, draws[2] & 7)}));
  // Exactly one draw per raised product, from the run's own sequence.
  EXPECT_EQ(m.run.random.next(), draws[3]);
}

TEST(InitialSearch, RaisesStarvedMultipliersUntilEveryTargetIsServed) {
  // Bread (0) from flour (2) or from sugar (3); cake (1) from flour, but
  // yielding half as much.  Flour goes to cake only once cake is valued
  // above twice bread.
  testrun m({{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {1, 0, 0, 0}},
            {{0, 0, -1, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}}, {1, 1, 0, 0}, {0, 0, 10, 10});
  stepsize = 0.1f;
  m.run.initialsearch();
  EXPECT_TRUE(m.run.resolved);
  EXPECT_GT(m.run.trys, 1);
  EXPECT_LT(stepsize, 0.1f);
  EXPECT_GT(m.multipliers[1] * 0.5f, m.multipliers[0]);
  EXPECT_EQ(valuesof(m.intensities), (floats{0, 5, 5}));
  EXPECT_GT(m.run.totals[0], 0.0f);
  EXPECT_GT(m.run.totals[1], 0.0f);
}

TEST(OstrelMethod, GivesUpAfterTenThousandAttemptsPerTechnique) {
  // Bread and cake from flour alone: the flour goes wholly to one of them
  // unless their values tie exactly, so one is always starved.
  problem p(3, {{1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 0, -1}}, {1, 2, 0}, {0, 0, 12});
  try {
    p.run();
    ADD_FAILURE() << "no failure";
  } catch (const initialsearchfailed& e) {
    EXPECT_EQ(e.trys, 20001);
  }
}

// Bread (target 1) from flour; cake (target 1) from gold, of which there is
// none, so cake's total stays 0 and the positive targets are never level.
TEST(MainLoop, StopsOnStepSizeOrStepCount) {
  struct example {
    optimisers inner;
    int64_t steps;
    bool stepsizespent;  // elvardsoptimiser decays the step size
    stopreason stop;
    int64_t equatedtargets;
  } examples[] = {
      // Bread gets all the flour: only cake, at 0, is at the lowest total.
      {optimisers::elvards, 459, true, stopreason::stepsize, 1},
      // Nothing runs: both targets are equated at 0, but so are flour and
      // gold, so the count of equated products never equals 2.
      {optimisers::ostrels, 501, false, stopreason::steps, 2},
  };
  for (const example& e : examples) {
    testrun m({{1, 0, 0, 0}, {0, 1, 0, 0}}, {{0, 0, -1, 0}, {0, 0, 0, -1}}, {1, 1, 0, 0},
              {0, 0, 10, 0});
    optimiser = e.inner;
    m.run.mainloop();
    EXPECT_EQ(m.run.trys, e.steps);
    EXPECT_EQ(static_cast<double>(stepsize) < 0.001, e.stepsizespent);
    runresult r = m.run.result();
    EXPECT_EQ(r.steps, e.steps);
    EXPECT_EQ(r.stop, e.stop);
    EXPECT_EQ(r.targetproducts, 2);
    EXPECT_EQ(r.equatedproducts, e.equatedtargets);
  }
}

TEST(MainLoop, StopsOnceThePositiveTargetsAreLevel) {
  // Bread from flour: one attempt serves bread, one step levels it.
  testrun m({{1, 0}}, {{0, -1}}, {1, 0}, {0, 10});
  optimiser = optimisers::elvards;
  stepsize = 0.1f;
  m.run.initialsearch();
  EXPECT_EQ(m.run.trys, 1);
  m.run.mainloop();
  EXPECT_EQ(m.run.trys, 1);
  EXPECT_EQ(valuesof(m.run.equated), (floats{1, 0}));
  EXPECT_EQ(m.intensities[1], 10.0f);
  runresult r = m.run.result();
  EXPECT_EQ(r.steps, 1);
  EXPECT_EQ(r.stop, stopreason::equated);
  EXPECT_EQ(r.targetproducts, 1);
  EXPECT_EQ(r.equatedproducts, 1);
}

// Asking for what the run knows at its end changes nothing of the plan.
TEST(OstrelMethod, ResultLeavesThePlanAsItIs) {
  for (optimisers inner : {optimisers::elvards, optimisers::ostrels}) {
    optimiser = inner;
    problem plain = bakery();
    plain.run();
    problem asked = bakery();
    runresult r;
    r.steps = -1;
    ostrelmethod(asked.techniques, asked.targets, asked.resources, asked.multipliers,
                 asked.intensities, &r);
    EXPECT_EQ(bitsof(asked.intensities), bitsof(plain.intensities));
    EXPECT_EQ(bitsof(asked.multipliers), bitsof(plain.multipliers));
    EXPECT_GE(r.steps, 1);
    EXPECT_LE(r.steps, 501);
    EXPECT_EQ(r.targetproducts, 2);
  }
}

}  // namespace
}  // namespace ostrel
