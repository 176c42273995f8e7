// A hopeless initial search ends early with the count, the message and the
// last attempt's state that running every attempt gives.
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
#include "ostrel/cyclefinder.h"
#include "ostrel/ostrel.h"

namespace ostrel {
namespace {

struct outcome {
  bool failed = false;
  int64_t trys = 0;
  std::string message;
  std::vector<int64_t> starved;
  std::vector<uint32_t> multipliers, intensities;
};

outcome search(const table& outputs, const table& inputs, const floats& targets,
               const floats& resources, bool shortcuts, bool reuse = true,
               int64_t* reused = nullptr) {
  testrun m(outputs, inputs, targets, resources);
  m.run.shortcuts = shortcuts;
  m.run.reusehandouts = reuse;
  stepsize = 0.1f;
  outcome o;
  try {
    m.run.initialsearch();
    o.trys = m.run.trys;
  } catch (const initialsearchfailed& e) {
    o.failed = true;
    o.trys = e.trys;
    o.message = e.what();
    o.starved = e.starved;
  }
  o.multipliers = bitsof(m.multipliers);
  o.intensities = bitsof(m.intensities);
  if (reused != nullptr) *reused = m.run.reusedhandouts;
  return o;
}

TEST(InitialSearchEnd, SameCountAndMessageAsEveryAttempt) {
  struct example {
    const char* what;
    table outputs, inputs;
    floats targets, resources;
    bool nomaker;  // ends at once: only the count and the message must agree
  } examples[] = {
      {"bread and cake from flour: one always starved", {{1, 0, 0}, {0, 1, 0}},
       {{0, 0, -1}, {0, 0, -1}}, {1, 2, 0}, {0, 0, 12}, false},
      {"three products from one stock", {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},
       {{0, 0, 0, -1}, {0, 0, 0, -2}, {0, 0, 0, -1}}, {1, 1, 3, 0}, {0, 0, 0, 9}, false},
      {"a by-product and a shared stock", {{0.5f, 1, 0}, {2, 0, 0}},
       {{0, 0, -1}, {0, 0, -0.5f}}, {1, 4, 0}, {0, 0, 5}, false},
      {"no stock at all", {{1, 0}}, {{0, -1}}, {1, 0}, {0, 0}, false},
      {"product 1 has a target and no maker", {{1, 0, 0}}, {{0, 0, -1}}, {1, 1, 0},
       {0, 0, 10}, true},
      {"no maker, two techniques", {{1, 0, 0, 0}, {1, 0, 0, 0}},
       {{0, 0, -1, 0}, {0, 0, 0, -1}}, {1, 0, 0, 2}, {0, 0, 10, 10}, true},
      {"resolves: nothing to end early", {{1, 0}}, {{0, -1}}, {1, 0}, {0, 10}, false},
  };
  for (const example& e : examples) {
    outcome full = search(e.outputs, e.inputs, e.targets, e.resources, false);
    outcome fast = search(e.outputs, e.inputs, e.targets, e.resources, true);
    EXPECT_EQ(fast.failed, full.failed) << e.what;
    EXPECT_EQ(fast.trys, full.trys) << e.what;
    EXPECT_EQ(fast.message, full.message) << e.what;
    if (full.failed) {
      EXPECT_EQ(full.trys, 10000 * static_cast<int64_t>(e.outputs.size()) + 1) << e.what;
    }
    if (!e.nomaker) {
      // Only whole cycles are skipped: the last attempt is the full loop's.
      EXPECT_EQ(fast.starved, full.starved) << e.what;
      EXPECT_EQ(fast.multipliers, full.multipliers) << e.what;
      EXPECT_EQ(fast.intensities, full.intensities) << e.what;
    } else {
      // Ended at once: only the products nobody makes are named, and the
      // full loop's last attempt starves them too.
      EXPECT_FALSE(fast.starved.empty()) << e.what;
      for (int64_t j : fast.starved) {
        EXPECT_NE(std::find(full.starved.begin(), full.starved.end(), j), full.starved.end())
            << e.what << ": product " << j;
      }
    }
  }
}

// A sequence of states that runs through `tail` distinct states, then
// repeats `period` states for ever, numbered from 100.  The cycle is found
// soon after it begins, whatever the tail's length, with its true period.
TEST(InitialSearchEnd, CycleFoundSoonAfterItBegins) {
  struct example {
    int64_t tail, period;
  } examples[] = {{0, 1}, {1, 1}, {5000, 1}, {5000, 2}, {3000, 39}, {700, 26}, {10, 1000}};
  for (const example& e : examples) {
    cyclefinder finder;
    int64_t found = 0, at = 0;
    for (int64_t i = 0; found == 0 && i < e.tail + 10 * e.period + 10; i++) {
      // Distinct in the tail; in the cycle, the state of i - tail mod period.
      const float step = i < e.tail ? static_cast<float>(i)
                                    : static_cast<float>(-1 - (i - e.tail) % e.period);
      const float state[5] = {step, 0.5f, -0.0f, step * 3.0f, 1.0f};
      at = 100 + i;
      found = finder.next(state, 5, at);
    }
    EXPECT_EQ(found, e.period) << e.tail << " then " << e.period;
    EXPECT_LE(at - 100, e.tail + 2 * e.period) << e.tail << " then " << e.period;
  }
  // States that never repeat are never taken for a cycle.
  cyclefinder finder;
  for (int64_t i = 0; i < 20000; i++) {
    const float state[3] = {static_cast<float>(i % 137), static_cast<float>(i / 137), 2.0f};
    ASSERT_EQ(finder.next(state, 3, i), 0) << i;
  }
}

// Once the raise factors are all 1, an attempt may take the hand-out of an
// earlier one.  On random hopeless models whose values tie, nearly tie,
// and leave the range where that is allowed, every attempt run either way
// ends alike, bit for bit.
TEST(InitialSearchEnd, ReusedHandOutsGiveTheSameAttempts) {
  std::mt19937 rng(4711);
  auto upto = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  const float one = 1.0f, above = std::nextafter(one, 2.0f), below = std::nextafter(one, 0.0f);
  const float amounts[] = {1, 2, 0.5f, 3, 0.1f, above, below, 7};
  const float extremes[] = {1e-30f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  auto amount = [&](bool extreme) {
    return extreme && upto(9) == 0 ? extremes[upto(3)] : amounts[upto(7)];
  };
  int64_t reusedtotal = 0;
  for (int round = 0; round < 16; round++) {
    // Products 0..P-1 made and used at random; product P has a target and
    // is made only from product P + 1, of which there is no stock.
    const int P = 2 + upto(4), T = 1 + upto(3);
    const bool extreme = round % 4 == 3;
    table outputs, inputs;
    for (int t = 0; t < T; t++) {
      floats out(static_cast<size_t>(P + 2), 0.0f), in(static_cast<size_t>(P + 2), 0.0f);
      out[static_cast<size_t>(upto(P - 1))] = amount(extreme);
      if (upto(2) == 0) out[static_cast<size_t>(upto(P - 1))] = amount(extreme);
      for (int j = 0; j < P; j++) {
        if (upto(2) == 0) in[static_cast<size_t>(j)] = -amount(extreme);
      }
      outputs.push_back(out);
      inputs.push_back(in);
    }
    floats starver(static_cast<size_t>(P + 2), 0.0f), starverin(static_cast<size_t>(P + 2), 0.0f);
    starver[static_cast<size_t>(P)] = 1.0f;
    starverin[static_cast<size_t>(P + 1)] = -1.0f;
    starverin[static_cast<size_t>(upto(P - 1))] = -amount(false);
    outputs.push_back(starver);
    inputs.push_back(starverin);
    // Targets only on some technique's product: the search cannot end at
    // once for want of a maker.
    floats targets(static_cast<size_t>(P + 2), 0.0f), resources(static_cast<size_t>(P + 2), 0.0f);
    for (int j = 0; j < P; j++) {
      resources[static_cast<size_t>(j)] = upto(4) == 0 ? 0.0f : 10.0f * amount(extreme);
    }
    for (const floats& out : outputs) {
      size_t made = 0;
      for (size_t j = 0; j < out.size(); j++) {
        if (out[j] > 0.0f) made = j;
      }
      if (made < static_cast<size_t>(P) && upto(2) > 0) targets[made] = amount(false);
    }
    targets[static_cast<size_t>(P)] = 1.0f;

    int64_t reused = 0;
    const outcome full = search(outputs, inputs, targets, resources, false, false);
    const outcome reusing = search(outputs, inputs, targets, resources, false, true, &reused);
    const outcome fast = search(outputs, inputs, targets, resources, true, true);
    reusedtotal += reused;
    for (const outcome* o : {&reusing, &fast}) {
      const char* what = o == &fast ? "ending early" : "every attempt";
      EXPECT_TRUE(o->failed) << "round " << round << ", " << what;
      EXPECT_EQ(o->trys, full.trys) << "round " << round << ", " << what;
      EXPECT_EQ(o->message, full.message) << "round " << round << ", " << what;
      EXPECT_EQ(o->starved, full.starved) << "round " << round << ", " << what;
      EXPECT_EQ(o->multipliers, full.multipliers) << "round " << round << ", " << what;
      EXPECT_EQ(o->intensities, full.intensities) << "round " << round << ", " << what;
    }
  }
  // The hand-outs were reused, not only recorded.
  EXPECT_GT(reusedtotal, 1000);
}

// The same one attempt at a time: a hand-out recorded under some
// multipliers, then those multipliers all divided by one number, as a
// renormalisation does, and the next attempt reusing the record or handing
// out afresh.  Values that tie or nearly tie may part or meet on the way.
TEST(InitialSearchEnd, ReusedHandOutFollowsTheValuesNow) {
  std::mt19937 rng(2718);
  auto upto = [&rng](int n) { return std::uniform_int_distribution<int>(0, n)(rng); };
  const float one = 1.0f, above = std::nextafter(one, 2.0f), below = std::nextafter(one, 0.0f);
  const float amounts[] = {1, above, below, 2, std::nextafter(2.0f, 3.0f), 0.5f, 3, 0.1f};
  const float divisors[] = {0.75f, above, below, 0.9999f, 1.3f, 3.0f};
  int64_t reused = 0;
  for (int round = 0; round < 3000; round++) {
    const int P = 2 + upto(5), T = 2 + upto(6);
    table outputs, inputs;
    for (int t = 0; t < T; t++) {
      floats out(static_cast<size_t>(P), 0.0f), in(static_cast<size_t>(P), 0.0f);
      out[static_cast<size_t>(upto(P - 1))] = amounts[upto(7)];
      for (int j = 0; j < P; j++) {
        if (upto(2) > 0) in[static_cast<size_t>(j)] = -amounts[upto(7)];
      }
      outputs.push_back(out);
      inputs.push_back(in);
    }
    floats targets(static_cast<size_t>(P), 0.0f), resources(static_cast<size_t>(P), 0.0f);
    floats before(static_cast<size_t>(P)), after(static_cast<size_t>(P));
    const float divisor = divisors[upto(5)];
    for (int j = 0; j < P; j++) {
      targets[static_cast<size_t>(j)] = upto(1) == 0 ? 0.0f : 1.0f;
      resources[static_cast<size_t>(j)] = upto(5) == 0 ? 0.0f : 10.0f * amounts[upto(7)];
      before[static_cast<size_t>(j)] = amounts[upto(7)];
      after[static_cast<size_t>(j)] = before[static_cast<size_t>(j)] / divisor;
    }
    testrun reusing(outputs, inputs, targets, resources), fresh(outputs, inputs, targets, resources);
    fresh.run.reusehandouts = false;
    stepsize = 1e-9f;  // every raise factor exactly 1
    setall(reusing.multipliers, before);
    reusing.run.trys = 0;
    reusing.run.initialattempt();
    for (testrun* m : {&reusing, &fresh}) {
      setall(m->multipliers, after);
      m->run.trys = 1;
      m->run.resolved = false;
      m->run.initialattempt();
    }
    reused += reusing.run.reusedhandouts;
    EXPECT_EQ(bitsof(reusing.intensities), bitsof(fresh.intensities)) << "round " << round;
    EXPECT_EQ(bitsof(reusing.multipliers), bitsof(fresh.multipliers)) << "round " << round;
    EXPECT_EQ(reusing.run.resolved, fresh.run.resolved) << "round " << round;
  }
  EXPECT_GT(reused, 1000);
}

}  // namespace
}  // namespace ostrel
