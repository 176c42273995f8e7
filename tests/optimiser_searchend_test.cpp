// A hopeless initial search ends early with the count, the message and the
// last attempt's state that running every attempt gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "optimiser_model.h"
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
               const floats& resources, bool shortcuts) {
  testrun m(outputs, inputs, targets, resources);
  m.run.shortcuts = shortcuts;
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

}  // namespace
}  // namespace ostrel
