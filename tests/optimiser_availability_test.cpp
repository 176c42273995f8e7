// Stock left under a plan, the handing out of spare stock and the scaling of
// the plan to the scarcest stock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "optimiser_model.h"

namespace ostrel {
namespace {

// Two products, stock only of product 0.  Technique 1 makes `made1` of
// product 1 from 1 of product 0; technique 2 makes 3 of product 1 from 2.
struct twotechniques : testrun {
  explicit twotechniques(float made1)
      : testrun({{0, made1}, {0, 3}}, {{-1, 0}, {-2, 0}}, {1, 1}, {10, 0}) {}
};

TEST(RedistributeResources, SpareStockGoesToTheMostValuableUser) {
  twotechniques m(1);
  m.run.redistributeresources();
  // Values per technique (1, 3): only technique 2 is raised, by half of 10/2.
  EXPECT_EQ(valuesof(m.intensities), (floats{0, 2.5f}));
  EXPECT_EQ(valuesof(m.run.availability), (floats{5, 0}));

  m.run.rescaleall();
  // Usage (5, 0): product 1 gives 0/0 and is ignored, product 0 the factor 2.
  EXPECT_EQ(valuesof(m.intensities), (floats{0, 5}));

  // The plain form leaves the raised technique's headrooms behind.
  twotechniques plain(1);
  plain.run.redistributeresourcesplain();
  EXPECT_EQ(valuesof(plain.intensities), (floats{0, 2.5f}));
  EXPECT_EQ(plain.run.headroom[0], 5.0f);
  EXPECT_EQ(plain.run.headroom[1], kHeadroomCap);
}

TEST(RedistributeResources, TiedUsersRaisedInTurnUpwards) {
  twotechniques m(3);
  m.run.redistributeresources();
  // Technique 1 takes half of 10, technique 2 then half of the 5 left / 2.
  EXPECT_EQ(valuesof(m.intensities), (floats{5, 1.25f}));
  EXPECT_EQ(valuesof(m.run.availability), (floats{2.5f, 0}));
}

TEST(RedistributeResources, ValueCountsEveryOutputAtItsMultiplier) {
  // Technique 1 makes 1 of product 1 and 4 of product 2 (worth 0.5 each);
  // technique 2 makes 2.5 of product 2.  Values 3 and 1.25.
  testrun m({{0, 1, 4}, {0, 0, 2.5f}}, {{-1, 0, 0}, {-1, 0, 0}}, {1, 1, 1}, {8, 0, 0});
  setall(m.multipliers, {1, 1, 0.5f});
  m.run.redistributeresourcesplain();
  EXPECT_EQ(valuesof(m.run.consumervalues), (floats{3, 1.25f}));
  EXPECT_EQ(valuesof(m.intensities), (floats{4, 0}));
}

TEST(RedistributeResources, NoUserOfSpareStockRaisesEveryZeroValue) {
  // Every value is 0 at these multipliers.  Product 1's only user, technique
  // 2, is worth 0, and product 2 has no user: each time the best value is 0
  // and both techniques are raised, technique 1 (which uses nothing) by half
  // the headroom cap.
  testrun m({{0, 1, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, -2, 0}}, {1, 1, 0}, {0, 6, 4});
  setall(m.multipliers, {0, 0, 1});
  m.run.redistributeresources();
  EXPECT_EQ(m.intensities[1], 3.4e38f);
  // Half of 6/2, then half of the 3 left / 2.
  EXPECT_EQ(m.intensities[2], 2.25f);
  EXPECT_EQ(valuesof(m.run.availability), (floats{0, 1.5f, 4}));
}

TEST(RedistributeResources, NegativeAvailabilityGivesANegativeIncrement) {
  // Technique 2 already overdraws product 1; raised for product 0 it falls.
  testrun m({{0, 0, 1}, {0, 0, 2}}, {{0, -1, 0}, {-1, -1, 0}}, {0, 0, 1}, {4, 1, 0});
  setall(m.intensities, {0, 3});
  m.run.redistributeresources();
  // Availability (1, -2, 0); for product 0 headroom (1, -2): increment -1.
  EXPECT_EQ(m.intensities[2], 2.0f);
  EXPECT_EQ(valuesof(m.run.availability), (floats{2, -1, 0}));
}

TEST(GetAvailability, StockLessWhatThePlanConsumes) {
  testrun m({{0, 1}, {0, 1}}, {{-1, 0}, {-0.5f, -2}}, {1, 1}, {10, 7});
  setall(m.intensities, {3, 4});
  m.run.getavailability();
  EXPECT_EQ(valuesof(m.run.availability), (floats{5, -1}));
}

TEST(RescaleAll, FactorFromTheScarcestStock) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct example {
    const char* what;
    floats resources, intensities, expect;
  } examples[] = {
      {"no plan: factor stays at the largest float", {10, 0, 0}, {0, 0}, {0, 0}},
      {"a consumed product without stock stops everything", {10, 0, 0}, {1, 1}, {0, 0}},
      {"unused products never limit; shrink to product 1", {10, 6, 5}, {4, 4}, {2, 2}},
      {"enlarge to product 0", {10, 80, 0}, {2, 3}, {10, 15}},
      {"no stock, no use: NaN ratio ignored", {0, 8, 0}, {0, 2}, {0, 4}},
      {"NaN intensity: every ratio NaN, factor stays", {10, 4, 0}, {kNaN, 1}, {kNaN, kLargestFloat}},
  };
  for (const example& e : examples) {
    // Technique 1 uses 1 of product 0 and 1 of product 1; technique 2 uses 2
    // of product 1.  Product 2 is used by nobody.
    testrun m({{0, 0, 1}, {0, 0, 1}}, {{-1, -1, 0}, {0, -2, 0}}, {0, 0, 1}, e.resources);
    setall(m.intensities, e.intensities);
    m.run.rescaleall();
    for (int64_t t = 1; t <= 2; t++) {
      float got = m.intensities[t], want = e.expect[t - 1];
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << e.what;
      } else {
        EXPECT_EQ(got, want) << e.what << " technique " << t;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
