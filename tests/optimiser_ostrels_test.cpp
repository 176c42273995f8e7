// The first inner optimiser and the measures it steers by, on a small model
// checked by hand.
#include <gtest/gtest.h>

#include "optimiser_model.h"

namespace ostrel {
namespace {

// Products 0..2.  Technique 1 makes 4 of product 1 from 1 of product 0;
// technique 2 makes 4 of product 2 from 2 of product 0 and 1 of product 1;
// technique 3 makes 1 of product 2 from 1 of product 1.  Multipliers
// (1, 2, 0.5), intensities (1, 2, 4); stock of products 0 and 1.
struct threetechniques : testrun {
  threetechniques()
      : testrun({{0, 4, 0}, {0, 0, 4}, {0, 0, 1}}, {{-1, 0, 0}, {-2, -1, 0}, {0, -1, 0}},
                {1, 1, 1}, {10, 5, 0}) {
    setall(multipliers, {1, 2, 0.5f});
    setall(intensities, {1, 2, 4});
  }
};

TEST(MostProductiveTechniqueFor, HighestOutputValuePerUnitOfTheProduct) {
  threetechniques m;
  // Product 0: technique 1 (4*2*1)/1 = 8 beats technique 2 (4*0.5*2)/2 = 2.
  EXPECT_EQ(m.run.mostproductivetechniquefor(0), 1);
  // Product 1: technique 2 (4*0.5*2)/1 = 4 beats technique 3 (1*0.5*4)/1 = 2.
  EXPECT_EQ(m.run.mostproductivetechniquefor(1), 2);
  // Product 2 has no user: technique 1, which does not touch it.
  EXPECT_EQ(m.run.mostproductivetechniquefor(2), 1);

  // A tie goes to the lower technique: technique 3 at intensity 8 is worth 4.
  m.intensities[3] = 8;
  EXPECT_EQ(m.run.mostproductivetechniquefor(1), 2);
  // No value above 0: technique 1 again, though it does not use product 1.
  m.intensities.fill(0.0f);
  EXPECT_EQ(m.run.mostproductivetechniquefor(1), 1);
}

TEST(Mpp, OutputPerUnitOfCoefficientOrSentinel) {
  threetechniques m;
  EXPECT_EQ(m.run.mpp(1, 0), -4.0f);
  EXPECT_EQ(m.run.mpp(2, 0), -2.0f);
  EXPECT_EQ(m.run.mpp(2, 1), -4.0f);
  EXPECT_EQ(m.run.mpp(3, 1), -1.0f);
  EXPECT_EQ(m.run.mpp(1, 1), -2147483648.0f);
  EXPECT_EQ(m.run.marginalgain(3, 0), -2147483648.0f);
}

TEST(MarginalGain, GainOfAThousandthLessAThousandthOfTheUsersOutput) {
  threetechniques m;
  // Use of product 0: -5.  Loss: (4*1/1000)*2 + (4*2/1000)*0.5 = 0.012.
  // Technique 1: 2 * (4 * -0.005) / -1 = 0.04; technique 2: 0.5 * 0.01.
  EXPECT_NEAR(m.run.marginalgain(1, 0), 0.028, 1e-8);
  EXPECT_NEAR(m.run.marginalgain(2, 0), -0.007, 1e-8);
  // Use of product 1: -6.  Loss 0.004 + 0.002; gain 0.5 * (4 * -0.006) / -1.
  EXPECT_NEAR(m.run.marginalgain(2, 1), 0.006, 1e-8);
}

TEST(MarginalGain, PositiveInputEntryCountsAsAUserHere) {
  threetechniques m;
  setat(m.techniques, 3, 1, 0, 1.0f);  // a negative input in the technique file
  EXPECT_EQ(m.run.mpp(3, 0), 1.0f);
  EXPECT_NE(m.run.marginalgain(3, 0), -2147483648.0f);
  EXPECT_EQ(m.run.mostproductivetechniquefor(0), 1);
  m.intensities[1] = 0;
  EXPECT_EQ(m.run.mostproductivetechniquefor(0), 2);
}

TEST(MarginalGain, UseSummedFromTheHighestTechniqueDown) {
  // Uses of product 0: 1, 1e8, -1e8.  Downwards they sum to 1 (upwards to
  // 0, which would give 0.001).  Techniques 2 and 3 make a worthless product.
  testrun m({{0, 1, 0}, {0, 0, 1}, {0, 0, 1}}, {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}},
            {1, 1, 1}, {0, 0, 0});
  setall(m.multipliers, {1, 1, 0});
  setall(m.intensities, {-1, -1e8f, 1e8f});
  EXPECT_EQ(m.run.marginalgain(1, 0), 0.0f);
}

TEST(FindScoop, BestGainInAnEquatedProductsTechnique) {
  threetechniques m;
  setall(m.run.equated, {0, 0, 1});
  int64_t technique = 0;
  // Product 0's best user makes product 1 (not equated); of the techniques
  // making product 2, technique 2 has a gain, technique 3 does not touch it.
  // Product 1's best user makes the equated product 2: no scoop there.
  EXPECT_EQ(m.run.findscoop(technique), 0);
  EXPECT_EQ(technique, 2);

  // Nothing to scoop: firstinput and technique 1.
  setall(m.run.equated, {0, 0, 0});
  EXPECT_EQ(m.run.findscoop(technique), m.run.firstinput);
  EXPECT_EQ(m.run.firstinput, 2);
  EXPECT_EQ(technique, 1);
}

TEST(OstrelsOptimiser, ReequatesTheDonorAndShiftsIntensity) {
  threetechniques m;
  setall(m.run.equated, {0, 0, 1});
  setall(m.run.totals, {0, 6, 2});
  m.run.ostrelsoptimiser();
  // Scoop: product 0 in technique 2 (mpp -2); donor technique 1 (mpp -4).
  // Product 1's multiplier becomes (0.5 * -2) / -4 = 0.25.  Equated value
  // 0.5, ratio 2; output shift ((6 - 2) * -2) / 3; intensity shift that / 4.
  EXPECT_EQ(valuesof(m.multipliers), (floats{1, 0.25f, 0.5f}));
  const float shift = ((6.0f - 2.0f) * (2.0f * -1.0f)) / 3.0f / 4.0f;
  // Recipient: technique 1 enters as 0 (product not equated) and stores -4;
  // technique 2's -2 beats it, technique 3's sentinel does not.
  EXPECT_EQ(valuesof(m.intensities), (floats{1.0f + shift, 2.0f - shift, 4}));
  EXPECT_FLOAT_EQ(m.intensities[1], 1.0f / 3.0f);
}

}  // namespace
}  // namespace ostrel
