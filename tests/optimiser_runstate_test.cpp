// The run's set-up: firstinput, the working arrays, the technique index,
// each technique's product, relative targets and the rescaling of the model
// to them.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "optimiser_model.h"
#include "ostrel/techniqueindex.h"

namespace ostrel {
namespace {

TEST(FindFirstInput, LowestProductWithAPositiveInputEntry) {
  struct positiveinput {
    int64_t t, j;
    float value;
  };
  struct example {
    const char* what;
    int64_t T;
    std::vector<positiveinput> entries;
    int64_t expect;
  } examples[] = {
      {"ordinary table: inputs negative", 2, {}, 5},
      {"each technique lowers the bound", 2, {{2, 3, 1.5f}, {1, 5, 2.0f}}, 3},
      {"a later higher entry does not raise it", 2, {{1, 2, 1.0f}, {2, 4, 1.0f}}, 2},
      {"no techniques", 0, {}, 5},
  };
  for (const example& e : examples) {
    array3<float> dense("techniques", 1, e.T, 0, 1, 0, 5);
    for (int64_t t = 1; t <= e.T; t++) {
      dense(t, 0, 0) = 1.0f;
      dense(t, 1, 1) = -1.0f;
    }
    for (const positiveinput& p : e.entries) dense(p.t, 1, p.j) = p.value;
    model techniques = modelfromdense(dense);
    array1<int64_t> outputindex("outputindex", 1, e.T);
    array1<float> targets("targets", 0, 5), resources("resources", 0, 5),
        multipliers("multipliers", 0, 5), intensities("intensities", 1, e.T);
    runstate run(outputindex, techniques, targets, resources, multipliers, intensities);
    EXPECT_EQ(run.findfirstinput(), e.expect) << e.what;
    run.claimheapspace();
    EXPECT_EQ(run.firstinput, e.expect) << e.what;
  }
}

TEST(ClaimHeapSpace, WorkingArraysHaveTheModelsBounds) {
  testrun m({{0, 1, 0}, {0, 0, 2}}, {{-1, 0, 0}, {0, -1, 0}}, {1, 1, 0}, {5, 0, 0});
  runstate& r = m.run;
  EXPECT_EQ(r.headroom.lo(), 0);
  EXPECT_EQ(r.headroom.hi(), 2);
  // outputvalues is made only by the plain redistribution.
  EXPECT_EQ(r.outputvalues.size(), 0);
  r.redistributeresourcesplain();
  EXPECT_EQ(r.outputvalues.hi(), 2);
  EXPECT_EQ(r.availability.size(), 3);
  EXPECT_EQ(r.consumervalues.hi(), 2);
  EXPECT_EQ(r.totals.hi(), 2);
  EXPECT_EQ(r.equated.hi(), 2);
  r.freeheapspace();
  EXPECT_TRUE(r.totals.empty());
  EXPECT_THROW(r.equated[0], rangecheckerror);
}

// Entries a..b-1 of an index list, as a vector.
template <typename T>
std::vector<T> entries(const array1<T>& list, int64_t a, int64_t b) {
  std::vector<T> out;
  for (int64_t i = a; i < b; i++) out.push_back(list[i]);
  return out;
}

TEST(IndexTechniques, ListsTheNonZeroCoefficientsBothWays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Technique 2's -0 input is no input; its NaN input is one, but no use.
  // Technique 3 uses nothing.
  model techniques = techniquetable(
      5, {{1, 0, 0, 0, 0}, {0, 2, 0, 0, 3}, {0, 0, 1, 0, 0}},
      {{0, -1, 0, -2, 0}, {-0.0f, 0, nan, -4, -5}, {0, 0, 0, 0, 0}});
  const techniqueindex x = indextechniques(techniques);
  struct technique {
    int64_t t;
    std::vector<int32_t> inputs, outputs;
    std::vector<int32_t> runs;  // from, to of each: none, as so few inputs are walked
  } expect[] = {{1, {1, 3}, {0}, {}}, {2, {2, 3, 4}, {1, 4}, {}}, {3, {}, {2}, {}}};
  for (const technique& e : expect) {
    EXPECT_EQ(entries(x.inputproducts, x.inputstart[e.t], x.inputstart[e.t + 1]), e.inputs)
        << "technique " << e.t;
    EXPECT_EQ(entries(x.outputproducts, x.outputstart[e.t], x.outputstart[e.t + 1]), e.outputs)
        << "technique " << e.t;
    std::vector<int32_t> runs;
    for (int64_t s = x.segmentstart[e.t]; s < x.segmentstart[e.t + 1]; s++) {
      runs.push_back(x.segmentfrom[s]);
      runs.push_back(x.segmentto[s]);
    }
    EXPECT_EQ(runs, e.runs) << "technique " << e.t;
  }
  EXPECT_EQ(entries(x.inputcoefficients, x.inputstart[1], x.inputstart[2]), (floats{-1, -2}));
  EXPECT_EQ(entries(x.outputcoefficients, x.outputstart[2], x.outputstart[3]), (floats{2, 3}));
  // Product by product, techniques upwards: users only where the input is
  // negative, column entries wherever it is not zero.
  const std::vector<std::vector<int32_t>> users{{}, {1}, {}, {1, 2}, {2}},
      column{{}, {1}, {2}, {1, 2}, {2}};
  for (int64_t j = 0; j <= 4; j++) {
    EXPECT_EQ(entries(x.users, x.userstart[j], x.userstart[j + 1]), users[j]) << "product " << j;
    EXPECT_EQ(entries(x.columntechniques, x.columnstart[j], x.columnstart[j + 1]), column[j])
        << "product " << j;
  }
  // A view taken with another low bound than the array's is refused.
  EXPECT_THROW(x.inputstart.unchecked<0>(), rangecheckerror);
  EXPECT_EQ(x.userstart.unchecked<0>()[5], x.userstart[5]);
}

TEST(IndexTechniques, RunsOfInputsSplitAtLongStretchesOfZeros) {
  // Inputs at products 0..63 and one more further up: 16 zeros between stay
  // in the run, 17 split it.  Every fifth product, they are walked.
  struct {
    int64_t last;
    std::vector<int32_t> runs;
  } const cases[] = {{80, {0, 81}}, {81, {0, 64, 81, 82}}, {99, {0, 64, 99, 100}}};
  for (const auto& e : cases) {
    floats in(100, 0.0f);
    for (int64_t j = 0; j < 64; j++) in[j] = -1.0f;
    in[e.last] = -1.0f;
    model techniques = techniquetable(100, {floats(100, 0.0f)}, {in});
    const techniqueindex x = indextechniques(techniques);
    std::vector<int32_t> runs;
    for (int64_t s = x.segmentstart[1]; s < x.segmentstart[2]; s++) {
      runs.push_back(x.segmentfrom[s]);
      runs.push_back(x.segmentto[s]);
    }
    EXPECT_EQ(runs, e.runs) << "last input " << e.last;
  }
  // Inputs that fill two thirds of their run are walked too.
  floats sparse(40, 0.0f), twothirds(40, 0.0f);
  for (int64_t j = 0; j < 40; j += 5) sparse[j] = -1.0f;
  for (int64_t j = 0; j < 39; j++) twothirds[j] = j % 3 == 2 ? 0.0f : -1.0f;
  const techniqueindex x =
      indextechniques(techniquetable(40, {floats(40, 0.0f), floats(40, 0.0f)}, {sparse, twothirds}));
  EXPECT_FALSE(x.denseinputs(1));
  EXPECT_FALSE(x.denseinputs(2));
}

TEST(OutputIndex, HighestProductWithAPositiveOutputWins) {
  model techniques =
      techniquetable(5, {{0, 0, 3, 0, 1}, {2, 0, 0, 0, 0}, {1, -1, 0, 0, 0}},
                     {{-1, 0, 0, 0, 0}, {0, 0, 0, 0, -1}, {0, 0, 0, 0, 0}});
  array1<int64_t> outputindex = outputindexof(techniques);
  EXPECT_EQ(outputindex[1], 4);
  EXPECT_EQ(outputindex[2], 0);
  EXPECT_EQ(outputindex[3], 0);
}

TEST(RelativeTargets, MeasuredInTheFirstProductsTarget) {
  EXPECT_EQ(valuesof(relativetargetsof(vector0("targets", {4, 0, 2, -1}))),
            (floats{1, 0, 0.5f, -0.25f}));
  // A negative first target flips every sign.
  EXPECT_EQ(valuesof(relativetargetsof(vector0("targets", {-2, 4, 0}))), (floats{1, -2, 0}));
}

// Every coefficient is divided by its own product's relative target, whichever
// technique holds it; zero-target products keep their units.
TEST(ScaleToTargets, EachElementByItsProductsRelativeTarget) {
  // Products: 0 target 2, 1 target 4, 2 target 0.  Technique 1 makes 3 of
  // product 1 from 1 of product 0 and 2 of product 2; technique 2 makes 1 of
  // product 2 from 4 of product 1.
  model techniques = techniquetable(3, {{0, 3, 0}, {0, 0, 1}}, {{-1, 0, -2}, {0, -4, 0}});
  array1<float> targets = vector0("targets", {2, 4, 0});
  array1<float> resources = vector0("resources", {10, 6, 7});
  array1<float> relativetargets = relativetargetsof(targets);
  scaletotargets(techniques, resources, targets, relativetargets);

  EXPECT_EQ(valuesof(resources), (floats{10, 3, 7}));
  EXPECT_EQ(at(techniques, 1, 0, 1), 1.5f);
  EXPECT_EQ(at(techniques, 1, 1, 0), -1.0f);
  EXPECT_EQ(at(techniques, 1, 1, 2), -2.0f);
  EXPECT_EQ(at(techniques, 2, 0, 2), 1.0f);
  EXPECT_EQ(at(techniques, 2, 1, 1), -2.0f);

  unscalefromtargets(techniques, resources, targets, relativetargets);
  EXPECT_EQ(valuesof(resources), (floats{10, 6, 7}));
  EXPECT_EQ(at(techniques, 1, 0, 1), 3.0f);
  EXPECT_EQ(at(techniques, 2, 1, 1), -4.0f);
}

// Every coefficient the model holds, however many, is its own quotient (or,
// scaling back, product) bit for bit, and zero-target products keep theirs
// untouched.
TEST(ScaleToTargets, EveryCoefficientAsItsOwnFormula) {
  const floats targetvalues{3, 0, -2, 7, 0.1f, 0, 1e-30f, 5, -0.0f};  // 9 products
  const int64_t n = static_cast<int64_t>(targetvalues.size());
  table outputs, inputs;
  for (int64_t t = 0; t < 3; t++) {
    floats out, in;
    for (int64_t j = 0; j < n; j++) {
      out.push_back(static_cast<float>(t + 1) / static_cast<float>(j + 3));
      in.push_back(j % 3 == t ? 0.0f : -static_cast<float>(j + t) / 7.0f);
    }
    outputs.push_back(out);
    inputs.push_back(in);
  }
  model techniques = techniquetable(n, outputs, inputs);
  const array3<float> original = densetable(n, outputs, inputs);
  array1<float> targets = vector0("targets", targetvalues);
  array1<float> resources = vector0("resources", floats(targetvalues.size(), 1.0f));
  array1<float> relativetargets = relativetargetsof(targets);
  scaletotargets(techniques, resources, targets, relativetargets);
  array3<float> scaled = densetable(n, outputs, inputs);
  for (int64_t t = 1; t <= 3; t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j < n; j++) {
        const float x = original(t, s, j), g = targets[j], r = relativetargets[j];
        const float expected = x == 0.0f ? 0.0f : g != 0.0f ? x / r : x;
        EXPECT_EQ(std::bit_cast<uint32_t>(at(techniques, t, s, j)), std::bit_cast<uint32_t>(expected))
            << t << "," << s << "," << j;
        scaled(t, s, j) = at(techniques, t, s, j);
      }
    }
  }
  unscalefromtargets(techniques, resources, targets, relativetargets);
  for (int64_t t = 1; t <= 3; t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j < n; j++) {
        const float x = scaled(t, s, j), g = targets[j], r = relativetargets[j];
        const float expected = original(t, s, j) == 0.0f ? 0.0f : g != 0.0f ? x * r : x;
        EXPECT_EQ(std::bit_cast<uint32_t>(at(techniques, t, s, j)), std::bit_cast<uint32_t>(expected))
            << t << "," << s << "," << j;
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
