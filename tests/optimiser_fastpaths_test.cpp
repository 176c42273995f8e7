// The sparse forms of getavailability, redistributeresources and the first
// optimiser's step against the plain forms, bit for bit, on many random
// models full of zeros, ties and extreme values.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "optimiser_model.h"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Intensities must match bit for bit.  The working arrays need only match
// as values: +0 and -0 alike, and any NaN like any other, since they are
// only compared and a NaN's sign depends on how the compiler orders the
// operands of an addition.
bool same(float a, float b, bool bits) {
  if (!bits && ((a == b) || (std::isnan(a) && std::isnan(b)))) return true;
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

std::string differences(const char* what, const array1<float>& fast, const array1<float>& plain,
                        bool bits) {
  std::string out;
  for (int64_t i = fast.lo(); i <= fast.hi(); i++) {
    if (!same(fast[i], plain[i], bits)) {
      out += std::string(what) + "[" + std::to_string(i) + "] " + std::to_string(fast[i]) +
             " vs " + std::to_string(plain[i]) + "; ";
    }
  }
  return out;
}

// Draws values that make the fast forms' reasoning matter: many zeros of
// both signs, few distinct magnitudes (ties), huge and non-finite values.
class drawer {
 public:
  explicit drawer(uint32_t seed) : rng_(seed) {}
  int64_t upto(int64_t n) { return std::uniform_int_distribution<int64_t>(0, n)(rng_); }
  bool chance(int percent) { return upto(99) < percent; }
  float value(int zeros, bool extremes) {
    if (chance(zeros)) return chance(50) ? 0.0f : -0.0f;
    static const float common[] = {1, 2, 0.5f, 3, 0.25f, 1.5f, 0.1f, 7};
    static const float extreme[] = {3e38f, 1e-38f, 1e-44f, kInf, kNaN, 3.4e38f, 1e30f};
    float v = extremes && chance(8) ? extreme[upto(6)] : common[upto(7)];
    return chance(50) ? v : -v;
  }

 private:
  std::mt19937 rng_;
};

// One random model; `extremes` lets in huge, tiny and non-finite values.
// Wide models give rows long enough to be walked four entries at a time
// with some left over, as lists or, when they have few zeros, over runs.  In a model of `uses` every
// input is a use (below 0) and no stock is below 0, many of them zero, and
// most runs start at rest: there a raise may see a zero availability at
// its scarcest input.
struct randommodel {
  randommodel(drawer& d, bool extremes, bool wide, bool uses = false) {
    const int64_t products = 1 + d.upto(wide ? 40 : 7), T = d.upto(wide ? 12 : 6);
    const int zeros = static_cast<int>(uses ? 60 + d.upto(35) : 30 + d.upto(60));
    for (int64_t t = 0; t < T; t++) {
      floats out(products), in(products);
      for (float& x : out) x = d.value(zeros, extremes);
      // Now and then a row with few zeros, so that wide ones are swept.
      const int inzeros = wide && d.chance(30) ? static_cast<int>(d.upto(10)) : zeros;
      for (float& x : in) {
        x = d.value(inzeros, extremes);
        while (uses && std::isnan(x)) x = d.value(inzeros, extremes);
        if (uses && x != 0.0f) x = -std::fabs(x);
      }
      outputs.push_back(out);
      inputs.push_back(in);
    }
    for (int64_t j = 0; j < products; j++) {
      targets.push_back(d.value(20, false));
      resources.push_back(uses               ? std::fabs(d.value(40, extremes))
                          : d.chance(70) ? std::fabs(d.value(20, extremes))
                                         : d.value(20, extremes));
      multipliers.push_back(d.chance(80) ? std::fabs(d.value(10, extremes)) : d.value(10, extremes));
    }
    // Now and then every intensity a zero, as in each attempt of the
    // initial search.
    const bool resting = d.chance(uses ? 50 : 15);
    for (int64_t t = 0; t < T; t++) {
      intensities.push_back(resting ? d.value(100, false)
                            : d.chance(50) ? 0.0f
                                           : d.value(30, extremes));
    }
  }
  table outputs, inputs;
  floats targets, resources, multipliers, intensities;
};

// A run over the model with multipliers and intensities set.
struct modelrun : testrun {
  explicit modelrun(const randommodel& m)
      : testrun(m.outputs, m.inputs, m.targets, m.resources) {
    setall(multipliers, m.multipliers);
    setall(intensities, m.intensities);
  }
};

TEST(FastPaths, EqualThePlainFormsOnRandomModels) {
  drawer d(20240611);
  for (int round = 0; round < 20000; round++) {
    const randommodel model(d, round % 2 == 1, round % 4 >= 2, round % 3 == 2);
    modelrun fast(model), plain(model);
    // Both ways of summing availability, whichever the model would choose.
    fast.run.index.productmajor = round % 8 < 4;
    if (fast.run.index.productmajor) groupcolumns(fast.run.index);
    // Most rounds find best users through the ranking wherever it serves,
    // which a model this small would never do by itself.
    if (round % 5 < 3) mapusers(fast.run.index, fast.run.T(), 1);
    const std::string where = "round " + std::to_string(round) + ": ";

    fast.run.getavailability();
    plain.run.getavailabilityplain();
    ASSERT_EQ(differences("availability", fast.run.availability, plain.run.availability, false),
              "")
        << where << "getavailability";

    // Several redistributions in a row, so the intensities one call raised
    // feed the next, and a product the ranking did not serve waits.
    for (int call = 0; call < 3; call++) {
      fast.run.redistributeresources();
      plain.run.redistributeresourcesplain();
      std::string diff =
          differences("intensities", fast.intensities, plain.intensities, true) +
          differences("availability", fast.run.availability, plain.run.availability, false);
      ASSERT_EQ(diff, "") << where << "redistribution " << call;
    }
    fast.run.rescaleafterredistribution();
    plain.run.rescaleall();
    ASSERT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "")
        << where << "rescaleall";
  }
}

TEST(FastPaths, UsersWorthTheLowestFloatAreTiedBestUsers) {
  // Every technique uses product 0 and is worth exactly -FLT_MAX, which no
  // value passes by a strict test: the best value stays at its start, and
  // all users that equal it are raised, in order, as the plain form does.
  // Six users: a run of four and two left over; three: none in a run.
  const float lowest = -std::numeric_limits<float>::max();
  for (size_t users : {6, 3}) {
    table outputs(users, floats{0, 1}), inputs(users, floats{-1, 0});
    for (size_t t = 0; t < inputs.size(); t++) inputs[t][0] = -1.0f - static_cast<float>(t);
    const floats targets{1, 1}, resources{64, 0};
    testrun fast(outputs, inputs, targets, resources), plain(outputs, inputs, targets, resources);
    setall(fast.multipliers, {1, lowest});
    setall(plain.multipliers, {1, lowest});
    fast.run.redistributeresources();
    plain.run.redistributeresourcesplain();
    EXPECT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "")
        << users << " users";
    EXPECT_GT(fast.intensities[static_cast<int64_t>(users)], 0.0f) << users << " users";
  }
}

// The rescale after a redistribution sums only the products that can be the
// scarcest, judged by the availability the raises kept up to date, which
// drifts from the exact sums by roundings.  Models with long columns and
// many raises make that drift large, and twin products, whose inputs and
// stock are another's times three, have ratios that differ by roundings
// alone: rescaleall must give the same plan.  In every third model some
// inputs are large and above 0, whose cancelling terms the bound of the
// drift does not cover: there the rescale must sum every product.
TEST(FastPaths, RescaleAfterRedistributionEqualsRescaleAll) {
  std::mt19937 rng(31337);
  auto uniform = [&rng](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
  };
  for (int model = 0; model < 300; model++) {
    const int64_t products = 4 + model % 20, T = 20 + model % 90;
    table outputs, inputs;
    for (int64_t t = 0; t < T; t++) {
      floats out(products, 0.0f), in(products, 0.0f);
      out[t % products] = uniform(0.5f, 2.0f);
      for (float& c : in) {
        if (uniform(0, 1) < 0.7f) c = -uniform(0.01f, 3.0f);
        if (model % 3 == 2 && uniform(0, 1) < 0.1f) c = uniform(1e3f, 1e4f);
      }
      for (int64_t j = 1; j < products; j += 2) in[j] = in[j - 1] * 3.0f;
      outputs.push_back(out);
      inputs.push_back(in);
    }
    floats targets(products, 1.0f), resources(products);
    for (float& r : resources) r = uniform(1.0f, 1000.0f);
    for (int64_t j = 1; j < products; j += 2) resources[j] = resources[j - 1] * 3.0f;
    testrun fast(outputs, inputs, targets, resources), plain(outputs, inputs, targets, resources);
    for (int64_t j = 0; j < products; j++) {
      fast.multipliers[j] = plain.multipliers[j] = uniform(0.5f, 2.0f);
    }
    for (int step = 0; step < 6; step++) {
      fast.run.redistributeresources();
      plain.run.redistributeresources();
      fast.run.rescaleafterredistribution();
      plain.run.rescaleall();
      ASSERT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "")
          << "model " << model << " step " << step;
    }
  }
}

// The drift of the availability the raises kept may reach the bound the
// rescale allows for it (here 2.15 either way, as for 30000 raises).  Set
// by hand: product 0 is left 44 by the raises' count and 42 by its exact
// sum, product 1 41 and 43, so product 0 is the scarcest although it looks
// the less scarce by more than one bound.
TEST(FastPaths, RescaleAfterRedistributionAllowsForTheDrift) {
  const table outputs{{1, 0}, {0, 1}}, inputs{{-1, 0}, {0, -1}};
  testrun fast(outputs, inputs, {1, 1}, {100, 100}), plain(outputs, inputs, {1, 1}, {100, 100});
  setall(fast.intensities, {58, 57});
  setall(plain.intensities, {58, 57});
  setall(fast.run.availability, {44, 41});
  fast.run.availabilitynotnegative = true;
  fast.run.lastredistribution = {true, 30000};
  fast.run.rescaleafterredistribution();
  plain.run.rescaleall();
  EXPECT_EQ(fast.intensities[1], 58.0f * (100.0f / 58.0f));
  EXPECT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "");
}

// A redistribution with more raises than the bound allows for every
// product at once: each technique has a stock of its own, one of three
// shared inputs and one of three outputs, so that every product but the
// shared ones is reached by one user's raises.  The rescale must still give
// rescaleall's plan, summing the shared products and those near the least
// ratio rather than every product (as it did while it allowed for every
// raise in every product).
TEST(FastPaths, RescaleAfterManyRaisesEqualsRescaleAll) {
  const int64_t T = 45000, products = T + 6;  // 0..2 shared, 3..T+2 own, then outputs
  std::mt19937 rng(4242);
  auto uniform = [&rng](float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(rng);
  };
  std::vector<modelentry> entries;
  for (int32_t t = 1; t <= T; t++) {
    entries.push_back({t, t % 3, uniform(0.01f, 0.1f), 0.0f});
    entries.push_back({t, t + 2, uniform(0.5f, 2.0f), 0.0f});
    entries.push_back({t, static_cast<int32_t>(T + 3 + t % 3), 0.0f, uniform(0.5f, 2.0f)});
  }
  floats targets(static_cast<size_t>(products), 1.0f), resources(static_cast<size_t>(products));
  for (float& r : resources) r = uniform(1.0f, 100.0f);
  resources[0] = 50.0f;
  resources[1] = 5000.0f;
  resources[2] = 1e6f;
  // No stock of the outputs, which no technique uses: a product with stock
  // and no users would raise every technique.
  for (int64_t j = T + 3; j < products; j++) resources[static_cast<size_t>(j)] = 0.0f;
  testrun fast(modelfromentries(T, products, entries), targets, resources);
  testrun plain(modelfromentries(T, products, entries), targets, resources);
  for (int step = 0; step < 3; step++) {
    for (int64_t j = 0; j < products; j++) {
      fast.multipliers[j] = plain.multipliers[j] = uniform(0.5f, 2.0f);
    }
    fast.intensities.fill(0.0f);
    plain.intensities.fill(0.0f);
    fast.run.redistributeresources();
    plain.run.redistributeresources();
    ASSERT_GT(fast.run.lastredistribution.raises, 40000) << "step " << step;
    fast.run.rescaleafterredistribution();
    plain.run.rescaleall();
    ASSERT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "")
        << "step " << step;
    EXPECT_LT(fast.run.rescaledentries, fast.run.index.inputcoefficients.size())
        << "step " << step;
  }
}

// The ranking of techniques by value against a stable sort: every value
// but NaN, highest first, equal values (+0 and -0 among them) upwards, and
// where each run of equal values ends.  Values drawn from few magnitudes
// (long runs) and from any bits (every byte of the key matters).
TEST(FastPaths, RankByValueIsAStableSortHighestFirst) {
  drawer d(9001);
  std::mt19937 bits(17);
  for (int round = 0; round < 200; round++) {
    const int64_t T = 1 + d.upto(round % 2 == 0 ? 9 : 600);
    table outputs(static_cast<size_t>(T), floats{1}), inputs(static_cast<size_t>(T), floats{0});
    testrun r(outputs, inputs, floats{1}, floats{1});
    std::vector<int32_t> expected;
    for (int64_t t = 1; t <= T; t++) {
      const uint32_t anybits = static_cast<uint32_t>(bits());
      r.run.techniquevalues[t] = round % 4 < 2 ? d.value(10, true) : std::bit_cast<float>(anybits);
      if (!std::isnan(r.run.techniquevalues[t])) expected.push_back(static_cast<int32_t>(t));
    }
    const auto& v = r.run.techniquevalues;
    std::stable_sort(expected.begin(), expected.end(),
                     [&v](int32_t a, int32_t b) { return v[a] > v[b]; });
    r.run.rankbyvalue();
    const std::string where = "round " + std::to_string(round);
    ASSERT_EQ(r.run.rankedtechniques, static_cast<int64_t>(expected.size())) << where;
    for (size_t s = 0; s < expected.size(); s++) {
      ASSERT_EQ(r.run.valueorder[static_cast<int64_t>(s)], expected[s]) << where << " at " << s;
      size_t end = s + 1;
      while (end < expected.size() && v[expected[end]] == v[expected[s]]) end++;
      ASSERT_EQ(r.run.valuerunend[static_cast<int64_t>(s)], static_cast<int32_t>(end))
          << where << " at " << s;
    }
  }
}

// The raise passes over a group of headrooms when a bound shows none is
// below the smallest so far.  Here the smallest, m, comes first (2m over 2),
// and a later input's headroom a / c lies just below it although a is not
// below m x c as rounded: the bound must still send that group to the
// division.  One case where m x c is normal, one where it is subnormal;
// the eight inputs over one run, as a list, and over two runs (the runs
// filled with further inputs of ample stock, so that they are swept).
TEST(FastPaths, HeadroomsJustBelowTheBoundAreFound) {
  struct {
    float m, c, a;
  } const cases[] = {
      {0x1.ed55dap+0f, 0x1.e8f3f8p+0f, 0x1.d720e6p+1f},
      {0x1.83e84ap-126f, 0x1.8f01d6p-10f, 0x1.2e4cp-135f},
  };
  for (const auto& x : cases) {
    const std::vector<int64_t> layouts[] = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {0, 5, 10, 15, 20, 25, 30, 35}, {0, 1, 2, 3, 24, 25, 26, 27}};
    for (const std::vector<int64_t>& at : layouts) {
      const int64_t products = 81;
      floats out(products, 0.0f), in(products, 0.0f), resources(products, 0.0f);
      out[products - 1] = 1.0f;
      // The runs: products 0..79, or 0..3 and 24..79.
      std::vector<int64_t> inputs = at;
      for (int64_t j = 0; at[1] == 1 && j < products - 1; j++) {
        if (at[4] == 4 || j < 4 || j >= 24) inputs.push_back(j);
      }
      for (int64_t j : inputs) {
        in[j] = -1.0f;
        resources[j] = 1e30f;
      }
      in[at[0]] = -2.0f;
      resources[at[0]] = 2.0f * x.m;
      in[at[4]] = -x.c;
      resources[at[4]] = x.a;
      const floats targets(products, 1.0f);
      testrun fast({out}, {in}, targets, resources), plain({out}, {in}, targets, resources);
      EXPECT_EQ(fast.run.index.denseinputs(1), at[1] == 1);
      fast.run.redistributeresources();
      plain.run.redistributeresourcesplain();
      EXPECT_EQ(differences("intensities", fast.intensities, plain.intensities, true), "")
          << "m " << x.m << " inputs from " << at[4];
    }
  }
}

// The first optimiser's fast forms against its plain forms: every
// product's most productive technique and recipient, the scoop, and whole
// steps, over several steps in a row with intensities and multipliers
// changed between them (the scoop's kept measures must follow), equated
// marks mostly 0 or 1 and now and then something else.
TEST(FastPaths, FirstOptimiserEqualsThePlainFormsOnRandomModels) {
  drawer d(4151);
  static const float marks[] = {0.5f, -0.0f, kNaN, 2.0f};
  for (int round = 0; round < 6000; round++) {
    const randommodel model(d, round % 2 == 1, round % 4 >= 2);
    modelrun fast(model), plain(model);
    plain.run.plainforms = true;
    const int64_t K = fast.run.K(), T = fast.run.T();
    // A run without techniques never gets to a step (nor has a technique 1
    // whose product the plain scoop could look up).
    if (T == 0) continue;
    const bool oddmarks = d.chance(10);
    for (int64_t j = 0; j <= K; j++) {
      const float mark = oddmarks && d.chance(20) ? marks[d.upto(3)] : d.chance(40) ? 1.0f : 0.0f;
      const float total = d.value(30, round % 2 == 1);
      fast.run.equated[j] = plain.run.equated[j] = mark;
      fast.run.totals[j] = plain.run.totals[j] = total;
    }
    for (int step = 0; step < 4; step++) {
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      for (int64_t j = 0; j <= K; j++) {
        ASSERT_EQ(fast.run.mostproductivetechniquefor(j), plain.run.mostproductivetechniquefor(j))
            << where << " product " << j;
        ASSERT_EQ(fast.run.findrecipient(j), plain.run.findrecipient(j))
            << where << " product " << j;
      }
      int64_t fasttechnique = 0, plaintechnique = 0;
      ASSERT_EQ(fast.run.findscoop(fasttechnique), plain.run.findscoop(plaintechnique)) << where;
      ASSERT_EQ(fasttechnique, plaintechnique) << where;
      // The measures the scoop keeps, bit for bit as marginalgain forms
      // them: the use of each product from the highest technique down and
      // the loss upwards (any NaN for any NaN).
      for (int64_t j = 0; j <= K; j++) {
        float use = 0.0f, loss = 0.0f;
        for (int64_t t = T; t >= 1; t--) use = fast.run.coefficient(t, 1, j) * fast.intensities[t] + use;
        for (int64_t t = 1; t <= T; t++) {
          if (fast.run.coefficient(t, 1, j) == 0.0f) continue;
          const int64_t o = fast.run.outputindex[t];
          loss = ((fast.run.coefficient(t, 0, o) * fast.intensities[t]) * kMarginalShare) *
                     fast.multipliers[o] + loss;
        }
        auto bitsornan = [](float a, float b) {
          return (std::isnan(a) && std::isnan(b)) || same(a, b, true);
        };
        ASSERT_TRUE(bitsornan(fast.run.scoopproducts[j].step, use * kMarginalShare))
            << where << " use of product " << j;
        ASSERT_TRUE(bitsornan(fast.run.scoopproducts[j].loss, loss))
            << where << " loss of product " << j;
      }

      fast.run.ostrelsoptimiser();
      plain.run.ostrelsoptimiser();
      ASSERT_EQ(bitsof(fast.intensities), bitsof(plain.intensities)) << where;
      ASSERT_EQ(bitsof(fast.multipliers), bitsof(plain.multipliers)) << where;
      // Now and then an intensity or a multiplier changed from outside, a
      // non-finite one too, or the marks of the step's new totals.
      if (d.chance(30)) {
        const int64_t t = 1 + d.upto(T - 1);
        fast.intensities[t] = plain.intensities[t] = d.value(20, true);
      }
      if (d.chance(30)) {
        const int64_t j = d.upto(K);
        fast.multipliers[j] = plain.multipliers[j] = d.value(20, true);
      }
      if (d.chance(50)) {
        fast.run.computetotalsetc();
        plain.run.computetotalsetc();
      }
    }
  }
}

// A whole run over a model shaped like a plan: technique t makes product
// t mod K from stocked products, a share of them drawn from few magnitudes
// (ties), or every stocked product from one on (swept over a span).
struct planmodel {
  explicit planmodel(drawer& d) {
    const int64_t products = 2 + d.upto(38), T = products + d.upto(8);
    const int share = static_cast<int>(5 + d.upto(45));
    static const float magnitudes[] = {0.5f, 1, 0.25f, 2, 0.1f, 0.75f};
    std::vector<bool> stocked(products);
    for (int64_t j = 0; j < products; j++) {
      stocked[j] = j == products - 1 || d.chance(85);
      resources.push_back(stocked[j] ? static_cast<float>(10 + d.upto(90)) : 0.0f);
      targets.push_back(j == 0 || d.chance(60) ? 1.0f + static_cast<float>(d.upto(2)) : 0.0f);
    }
    for (int64_t t = 0; t < T; t++) {
      const int64_t made = t % products;
      floats out(products, 0.0f), in(products, 0.0f);
      out[made] = 1.0f + static_cast<float>(d.upto(3));
      const bool span = d.chance(15);
      const int64_t from = d.upto(products - 1);
      bool any = false;
      for (int64_t j = 0; j < products; j++) {
        if (j == made || !stocked[j]) continue;
        if ((span && j >= from) || d.chance(share)) {
          in[j] = -magnitudes[d.upto(5)];
          any = true;
        }
      }
      if (!any && made != products - 1) in[products - 1] = -1.0f;
      outputs.push_back(out);
      inputs.push_back(in);
    }
  }
  table outputs, inputs;
  floats targets, resources;
};

struct runresult {
  bool failed = false;
  int64_t trys = 0;
  std::vector<uint32_t> multipliers, intensities;
};

// Runs the method with `inner` on a test run already set up: the search's
// outcome and the bits of the plan.
runresult finishrun(testrun& r, optimisers inner) {
  optimiser = inner;
  stepsize = kStartStepsize;
  runresult out;
  try {
    r.run.indexedmethod();
    out.trys = r.run.trys;
  } catch (const initialsearchfailed& e) {
    out.failed = true;
    out.trys = e.trys;
  }
  out.multipliers = bitsof(r.multipliers);
  out.intensities = bitsof(r.intensities);
  return out;
}

runresult runwhole(const planmodel& m, bool plainforms, optimisers inner,
                   int64_t leastmappedusers = kLeastMappedUsers, int threads = 0) {
  testrun r(m.outputs, m.inputs, m.targets, m.resources);
  r.run.plainforms = plainforms;
  r.run.leastmappedusers = leastmappedusers;
  r.run.threads = threads;
  r.run.piece = 4;  // several pieces even on these small models
  return finishrun(r, inner);
}

TEST(FastPaths, WholeRunsEqualThePlainForms) {
  for (optimisers inner : {optimisers::elvards, optimisers::ostrels}) {
    drawer d(777);
    int planned = 0;
    for (int model = 0; model < 40; model++) {
      const planmodel m(d);
      // Every other model looks for best users through the ranking.
      const runresult fast = runwhole(m, false, inner, model % 2 == 0 ? 1 : kLeastMappedUsers),
                      plain = runwhole(m, true, inner);
      const std::string where = std::string(inner == optimisers::elvards ? "elvards" : "ostrels") +
                                " model " + std::to_string(model);
      ASSERT_EQ(fast.failed, plain.failed) << where;
      EXPECT_EQ(fast.trys, plain.trys) << where;
      EXPECT_EQ(fast.multipliers, plain.multipliers) << where;
      EXPECT_EQ(fast.intensities, plain.intensities) << where;
      planned += !fast.failed;
    }
    // Most of these models resolve, so the main loop is compared too.
    EXPECT_GE(planned, 20);
  }
}

// With threads, the step's sums are shared by ranges and each product's
// best users are found ahead on a second thread, whether or not it is
// ahead when the product's turn comes.  Every array must keep the bits one
// thread gives, step by step on models full of ties, zeros of both signs
// and non-finite values, and over whole runs.
TEST(FastPaths, ThreadsGiveTheBitsOfOne) {
  drawer d(9091);
  for (int round = 0; round < 4000; round++) {
    const randommodel model(d, round % 2 == 1, round % 4 >= 2, round % 3 == 2);
    modelrun one(model), many(model);
    one.run.threads = 1;
    many.run.threads = 2 + round % 3;
    many.run.piece = 4 * (1 + round % 2);
    for (modelrun* r : {&one, &many}) {
      r->run.claimheapspace();
      r->run.index.productmajor = round % 8 < 4;
      if (r->run.index.productmajor) groupcolumns(r->run.index);
      if (round % 5 < 2) mapusers(r->run.index, r->run.T(), 1);
    }
    ASSERT_GT(many.run.parts(), 1);
    for (int step = 0; step < 3; step++) {
      const std::string where = "round " + std::to_string(round) + " step " + std::to_string(step);
      for (modelrun* r : {&one, &many}) {
        r->run.computetotalsetc();
        r->run.lowernonequatedmultipliers();
        r->run.lowernonequatedintensities();
        r->run.redistributeresources();
      }
      ASSERT_EQ(bitsof(one.intensities), bitsof(many.intensities)) << where;
      ASSERT_EQ(bitsof(one.multipliers), bitsof(many.multipliers)) << where;
      ASSERT_EQ(bitsof(one.run.availability), bitsof(many.run.availability)) << where;
      ASSERT_EQ(bitsof(one.run.equated), bitsof(many.run.equated)) << where;
      ASSERT_EQ(one.run.availabilitynotnegative, many.run.availabilitynotnegative) << where;
      one.run.rescaleafterredistribution();
      many.run.rescaleafterredistribution();
      ASSERT_EQ(bitsof(one.intensities), bitsof(many.intensities)) << where << " rescale";
    }
  }
  for (optimisers inner : {optimisers::elvards, optimisers::ostrels}) {
    drawer models(31337);
    for (int model = 0; model < 30; model++) {
      const planmodel m(models);
      const int64_t mapped = model % 2 == 0 ? 1 : kLeastMappedUsers;
      const runresult one = runwhole(m, false, inner, mapped, 1);
      for (int threads : {2, 5}) {
        const runresult many = runwhole(m, false, inner, mapped, threads);
        const std::string where = "model " + std::to_string(model) + ", " +
                                  std::to_string(threads) + " threads";
        ASSERT_EQ(one.failed, many.failed) << where;
        EXPECT_EQ(one.trys, many.trys) << where;
        EXPECT_EQ(one.multipliers, many.multipliers) << where;
        EXPECT_EQ(one.intensities, many.intensities) << where;
      }
    }
  }
}

// A model large enough that the second thread is mostly ahead of the
// hand-out, and the ranges of the sums are long: a whole run gives the
// same bits with one thread and with two.
TEST(FastPaths, ThreadsGiveTheBitsOfOneOnALargerModel) {
  const int64_t products = 3000, T = 3600;
  std::mt19937 rng(2262);
  static const float magnitudes[] = {0.5f, 1, 0.25f, 0.01f, 0.1f, 0.75f};
  std::vector<modelentry> entries;
  for (int32_t t = 1; t <= T; t++) {
    // Makers upwards by product, so that the totals are shared too: the
    // first 600 products have two.
    const int32_t made =
        static_cast<int32_t>(t <= 1200 ? (t - 1) / 2 : t - 1 - (T - products));
    std::vector<int32_t> used;
    for (int i = 0; i < 12; i++) used.push_back(static_cast<int32_t>(rng() % products));
    used.push_back(made);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    for (int32_t j : used) {
      if (j == made) {
        entries.push_back({t, j, 0.0f, 1.0f + static_cast<float>(rng() % 3)});
      } else {
        entries.push_back({t, j, magnitudes[rng() % 6], 0.0f});
      }
    }
  }
  floats targets(products), resources(products);
  for (int64_t j = 0; j < products; j++) {
    targets[j] = j == 0 || rng() % 3 != 0 ? 1.0f + static_cast<float>(rng() % 3) : 0.0f;
    resources[j] = static_cast<float>(50 + rng() % 200);
  }
  runresult plans[2];
  for (int threads : {1, 2}) {
    testrun r(modelfromentries(T, products, entries), targets, resources);
    r.run.threads = threads;
    r.run.piece = 256;
    plans[threads - 1] = finishrun(r, optimisers::elvards);
  }
  EXPECT_FALSE(plans[0].failed);
  EXPECT_EQ(plans[0].trys, plans[1].trys);
  EXPECT_EQ(plans[0].multipliers, plans[1].multipliers);
  EXPECT_EQ(plans[0].intensities, plans[1].intensities);
}

}  // namespace
}  // namespace ostrel
