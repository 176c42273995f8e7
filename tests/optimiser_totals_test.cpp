// Plan totals and the marks of the equated products.
#include <gtest/gtest.h>

#include "optimiser_model.h"

namespace ostrel {
namespace {

// Products 0..2.  Technique 1 makes 2 of product 1 and also 5 of product 0,
// which is not its product; technique 2 makes 1 of product 1; technique 3
// makes 1 of product 2.
TEST(ComputeTotalsEtc, TotalsAndEquatedMarks) {
  struct example {
    const char* what;
    floats targets, intensities, totals, equated;
  } examples[] = {
      {"no output: every product level at 0", {-1, 1, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
      {"a product's techniques add; other outputs ignored; 1.001 is outside",
       {-1, 1, 0}, {0.25f, 0.5f, 1.001f}, {0, 1, 1.001f}, {0, 1, 0}},
      {"a product without target inside the band is equated",
       {-1, 1, 0}, {0.25f, 0.5f, 1.0009f}, {0, 1, 1.0009f}, {0, 1, 1}},
      {"the lowest positive-target total sets the level",
       {1, 1, 1}, {0.25f, 0.5f, 0.5f}, {0, 1, 0.5f}, {1, 0, 0}},
      {"negative totals take part in the minimum",
       {0, 1, 1}, {0.25f, 0.5f, -3}, {0, 1, -3}, {0, 0, 1}},
      {"no positive target: the level is 2^31",
       {0, 0, -1}, {0.25f, 0.5f, 2147483648.0f}, {0, 1, 2147483648.0f}, {0, 0, 1}},
  };
  for (const example& e : examples) {
    testrun m({{5, 2, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, e.targets,
              {0, 0, 0});
    setall(m.intensities, e.intensities);
    m.run.computetotalsetc();
    EXPECT_EQ(valuesof(m.run.totals), e.totals) << e.what;
    EXPECT_EQ(valuesof(m.run.equated), e.equated) << e.what;
  }
}

// The band is strict and tested on the double difference of the two floats.
TEST(ComputeTotalsEtc, BandIsStrictAndInDouble) {
  testrun m({{1, 0}, {0, 1}}, {{0, 0}, {0, 0}}, {1, 0}, {0, 0});
  struct example {
    float lowest, other, equated;
  } examples[] = {
      {1.0f, 1.001f, 0},         // the float nearest 1.001 lies above it
      {1.0f, 1.00099993f, 1},    // the float just below it is inside
      {1.0f, 0.999f, 1},         // the float nearest 0.999 lies above it
      {1000.0f, 1000.001f, 1},   // 1000.0009765625 in float
      {1000.0f, 999.999f, 1},    // 999.9990234375 in float
      // The difference is 0.0009999999975; rounded to a float it would be
      // 0.001f, which lies above 0.001.
      {5e-11f, 0.001f, 1},
  };
  for (const example& e : examples) {
    setall(m.intensities, {e.lowest, e.other});
    m.run.computetotalsetc();
    EXPECT_EQ(m.run.equated[1], e.equated) << e.lowest << " " << e.other;
    EXPECT_EQ(m.run.equated[0], 1.0f);
  }
}

}  // namespace
}  // namespace ostrel
