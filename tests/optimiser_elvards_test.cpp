// The second inner optimiser: lowering what is not equated, renormalising
// the multipliers, and one whole step.
#include <gtest/gtest.h>

#include <cmath>

#include "optimiser_model.h"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace {

// Product 0 is made from product 1, of which there are 10 in stock.
struct breadfromflour : testrun {
  breadfromflour() : testrun({{1, 0}}, {{0, -1}}, {1, 0}, {0, 10}) {}
};

TEST(LowerNonEquatedMultipliers, LowersAndRenormalises) {
  breadfromflour m;
  stepsize = 0.1f;
  setall(m.run.equated, {1, 0});
  m.run.lowernonequatedmultipliers();
  // Lowered to (1, 0.9); mean 0.9/2 + 1/2 = 0.95.
  const float mean = 0.9f / 2.0f + 1.0f / 2.0f;
  EXPECT_EQ(m.multipliers[0], 1.0f / mean);
  EXPECT_EQ(m.multipliers[1], 0.9f / mean);
  EXPECT_FLOAT_EQ(m.multipliers[0], 1.0526316f);
  EXPECT_FLOAT_EQ(m.multipliers[1], 0.94736844f);
}

TEST(RenormaliseMultipliers, MeanSummedFromTheHighestProductDown) {
  struct example {
    const char* what;
    floats multipliers, expect;
  } examples[] = {
      {"proportions kept", {1, 2, 3}, {0.5f, 1, 1.5f}},
      // Terms 1, 1e8, -1e8: downwards they sum to 1, upwards to 0.
      {"scan direction decides the mean", {3, 3e8f, -3e8f}, {3, 3e8f, -3e8f}},
  };
  for (const example& e : examples) {
    testrun m({{1, 0, 0}}, {{0, 0, 0}}, {1, 0, 0}, {0, 0, 0});
    setall(m.multipliers, e.multipliers);
    m.run.renormalisemultipliers();
    EXPECT_EQ(valuesof(m.multipliers), e.expect) << e.what;
  }
  // All zero: the mean is 0 and every multiplier becomes NaN.
  testrun m({{1, 0}}, {{0, 0}}, {1, 0}, {0, 0});
  setall(m.multipliers, {0, 0});
  m.run.renormalisemultipliers();
  EXPECT_TRUE(std::isnan(m.multipliers[0]) && std::isnan(m.multipliers[1]));
}

TEST(LowerNonEquatedIntensities, ByTheFlagOfEachTechniquesProduct) {
  // Techniques 1 and 2 make product 1 (not equated), technique 3 product 0.
  testrun m({{0, 1}, {0, 2}, {1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {1, 1}, {0, 0});
  stepsize = 0.1f;
  setall(m.run.equated, {1, 0});
  setall(m.intensities, {10, 20, 30});
  m.run.lowernonequatedintensities();
  EXPECT_EQ(valuesof(m.intensities), (floats{10 * 0.9f, 20 * 0.9f, 30}));
}

// The equated factor (stepsize + 1) - stepsize is 1 or the float below it,
// depending on the step size: equated values may drift by one ulp a step.
TEST(LowerNonEquatedIntensities, EquatedFactorMayFallOneUlpBelowOne) {
  testrun m({{1}}, {{0}}, {1}, {0});
  setall(m.run.equated, {1});
  bool sawone = false, sawbelow = false;
  for (float s = 0.1f; s >= 0.001f; s = s * 0.99f) {
    stepsize = s;
    m.intensities[1] = 1.0f;
    m.run.lowernonequatedintensities();
    float f = m.intensities[1];
    EXPECT_TRUE(f == 1.0f || f == std::nextafter(1.0f, 0.0f)) << s;
    sawone = sawone || f == 1.0f;
    sawbelow = sawbelow || f < 1.0f;
  }
  EXPECT_TRUE(sawone);
  EXPECT_TRUE(sawbelow);
}

TEST(ElvardsOptimiser, LowersRedistributesRescalesAndDecays) {
  breadfromflour m;
  stepsize = 0.1f;
  setall(m.run.equated, {1, 0});
  setall(m.intensities, {5});
  m.run.elvardsoptimiser();
  // Bread is equated, so its intensity stays 5; the 5 flour left are half
  // handed out (7.5) and the plan scaled to use all 10.
  EXPECT_EQ(m.intensities[1], 10.0f);
  EXPECT_FLOAT_EQ(m.multipliers[0], 1.0526316f);
  EXPECT_EQ(stepsize, 0.1f * 0.99f);
}

}  // namespace
}  // namespace ostrel
