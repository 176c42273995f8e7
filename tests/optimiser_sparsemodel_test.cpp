// The model held by its non-zeros: how it is built and looked up, and that
// a run over it gives what a run over every coefficient, zeros included,
// gives, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/model.h"
#include "optimiser_model.h"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint32_t> bitsofall(const std::vector<float>& v) {
  std::vector<uint32_t> out;
  for (float x : v) out.push_back(std::bit_cast<uint32_t>(x));
  return out;
}

TEST(Model, FromEntriesKeepsTheAmountsThatAreNotZero) {
  // Technique 1 makes product 2 from products 0 and 2; technique 2 declares
  // itself with nothing; technique 3 uses NaN of product 1 and -0 of 2.
  const std::vector<modelentry> entries = {
      {1, 0, 2.0f, 0.0f}, {1, 2, 0.5f, 3.0f}, {2, 1, 0.0f, 0.0f},
      {3, 1, kNaN, 1.0f}, {3, 2, -0.0f, 4.0f}};
  const model m = modelfromentries(3, 3, entries);
  EXPECT_EQ(m.outputstart, (std::vector<int64_t>{0, 0, 1, 1, 3}));
  EXPECT_EQ(m.outputproduct, (std::vector<int32_t>{2, 1, 2}));
  EXPECT_EQ(m.outputamount, (floats{3, 1, 4}));
  EXPECT_EQ(m.inputstart, (std::vector<int64_t>{0, 0, 2, 2, 3}));
  EXPECT_EQ(m.inputproduct, (std::vector<int32_t>{0, 2, 1}));
  EXPECT_EQ(m.inputamount[0], -2.0f);
  EXPECT_EQ(m.inputamount[1], -0.5f);
  EXPECT_TRUE(std::isnan(m.inputamount[2]));

  // Looked up, a pair the model does not hold is +0.0.
  struct {
    int64_t t, j;
    float output, input;
  } const cases[] = {{1, 0, 0, -2}, {1, 2, 3, -0.5f}, {2, 1, 0, 0}, {3, 2, 4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::bit_cast<uint32_t>(outputof(m, c.t, c.j)), std::bit_cast<uint32_t>(c.output))
        << c.t << "," << c.j;
    EXPECT_EQ(std::bit_cast<uint32_t>(inputof(m, c.t, c.j)), std::bit_cast<uint32_t>(c.input))
        << c.t << "," << c.j;
  }
  EXPECT_THROW(outputof(m, 4, 0), rangecheckerror);
  EXPECT_THROW(inputof(m, 1, 3), rangecheckerror);

  // Through the dense table and back, the same model.
  const model back = modelfromdense(densefrommodel(m));
  EXPECT_EQ(back.outputstart, m.outputstart);
  EXPECT_EQ(back.inputproduct, m.inputproduct);
  EXPECT_EQ(bitsofall(back.inputamount), bitsofall(m.inputamount));
}

// The dense table the method once worked on, as a model: every coefficient
// held, zeros of either sign included.
model everycoefficient(const array3<float>& dense) {
  const int64_t T = dense.hi1(), n = dense.hi3() + 1;
  model m = emptymodel(T, n);
  for (int64_t t = 1; t <= T; t++) {
    for (int64_t j = 0; j < n; j++) {
      m.outputproduct.push_back(static_cast<int32_t>(j));
      m.outputamount.push_back(dense(t, 0, j));
      m.inputproduct.push_back(static_cast<int32_t>(j));
      m.inputamount.push_back(dense(t, 1, j));
    }
    m.outputstart[t + 1] = m.outputcount();
    m.inputstart[t + 1] = m.inputcount();
  }
  return m;
}

struct outcome {
  std::string thrown;
  std::vector<uint32_t> multipliers, intensities;
};

outcome runmethod(model& m, const floats& targetvalues, const floats& stocks) {
  array1<float> targets = vector0("targets", targetvalues);
  array1<float> resources = vector0("resources", stocks);
  array1<float> multipliers("multipliers", 0, m.K());
  array1<float> intensities("intensities", 1, m.T());
  outcome o;
  try {
    ostrelmethod(m, targets, resources, multipliers, intensities);
  } catch (const invalidmodel& e) {
    o.thrown = e.what();
  } catch (const initialsearchfailed& e) {
    o.thrown = e.what();
  }
  o.multipliers = bitsof(multipliers);
  o.intensities = bitsof(intensities);
  return o;
}

// Models drawn with many zeros of both signs, few magnitudes and now and
// then a huge, tiny or infinite one; targets that rescale a zero into a
// zero of either sign, or (a first target that is infinite, or one far
// below it) into NaN.
TEST(Model, RunsEqualRunsOverEveryCoefficient) {
  std::mt19937 rng(2026);
  auto upto = [&](int64_t n) { return std::uniform_int_distribution<int64_t>(0, n)(rng); };
  auto chance = [&](int percent) { return upto(99) < percent; };
  static const float magnitudes[] = {1, 2, 0.5f, 3, 0.25f, 0.1f, 1e30f, 1e-30f, kInf};
  auto value = [&](int zeros) {
    if (chance(zeros)) return chance(50) ? 0.0f : -0.0f;
    return magnitudes[upto(chance(97) ? 5 : 8)];
  };
  int planned = 0;
  for (int round = 0; round < 400; round++) {
    // Every product made by some technique, so that most models are planned.
    const int64_t n = 1 + upto(30), T = n + upto(10);
    array3<float> dense("techniques", 1, T, 0, 1, 0, n - 1);
    floats targets, stocks;
    for (int64_t t = 1; t <= T; t++) {
      dense(t, 0, t <= n ? t - 1 : upto(n - 1)) = 1.0f + static_cast<float>(upto(3));
      for (int64_t j = 0; j < n; j++) {
        if (chance(10)) dense(t, 0, j) = value(50);
        // Inputs stored negated: 0.0 - x, as the reader stores them.
        if (j != t - 1) dense(t, 1, j) = 0.0f - value(chance(30) ? 10 : 70);
      }
    }
    for (int64_t j = 0; j < n; j++) {
      targets.push_back(chance(60) ? value(0) : 0.0f);
      stocks.push_back(static_cast<float>(10 + upto(100)));
    }
    // Now and then a target that rescales zeros into zeros of the other
    // sign, or into NaN: one whose relative target underflows to 0 beside
    // a first target of 2 or more, or an infinite first target.
    static const float special[] = {kInf, 1e-45f, -2.0f, 1e38f};
    if (chance(40)) targets[upto(n - 1)] = special[upto(3)];
    if (chance(80) && !std::isinf(targets[0])) targets[0] = 2.0f + static_cast<float>(upto(2));
    for (optimisers inner : {optimisers::elvards, optimisers::ostrels}) {
      // Fresh models for each run: a run gives its model back only up to
      // rounding.
      model sparse = modelfromdense(dense);
      model every = everycoefficient(dense);
      optimiser = inner;
      const outcome a = runmethod(sparse, targets, stocks);
      optimiser = inner;
      const outcome b = runmethod(every, targets, stocks);
      const std::string where = "round " + std::to_string(round) +
                                (inner == optimisers::elvards ? " elvards" : " ostrels");
      EXPECT_EQ(a.thrown, b.thrown) << where;
      EXPECT_EQ(a.multipliers, b.multipliers) << where;
      EXPECT_EQ(a.intensities, b.intensities) << where;
      planned += a.thrown.empty();
    }
  }
  EXPECT_GT(planned, 100);
}

}  // namespace
}  // namespace ostrel
