// The plan's figures in the user's units, and the warning built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "setup/csvtable.h"
#include "setup/planfigures.h"
#include "setup/planningproblem.h"
#include "tests/tableof.h"
#include "warnings/warnings.h"

namespace ostrel {
namespace {

// Three products, four techniques.  Technique 2 makes both a and b (it is
// counted under b, but its a counts as output of a); technique 4 makes c from
// nothing.
struct model {
  csvtable techniques = tableof(
      "t,one,two,three,four\n"
      "a,0,0,0,0\nb,2,0,0.5,0\nc,0,1,0,0\n"
      "a,3,1,0,0\nb,0,4,0,0\nc,0,0,1,2\n");
  csvtable targets = tableof("g,a,b,c\ng,6,2,0\n");
  csvtable stocks = tableof("s,a,b,c\ns,0,10,7\n");
  planningproblem problem = setupproblem(techniques, targets, stocks);
};

TEST(MeasurePlan, EveryTechniquesOutputAndInputCount) {
  model m;
  asreadmodel kept = keepasread(m.problem);
  EXPECT_EQ(kept.outputs.size(), 5u);
  EXPECT_EQ(kept.inputs.size(), 3u);
  // The run would change the table; the figures come from what was kept.
  for (float& x : m.problem.techniques.outputamount) x = 99.0f;
  for (float& x : m.problem.techniques.inputamount) x = 99.0f;
  m.problem.resources.fill(99.0f);
  float x[] = {1.0f, 2.0f, 4.0f, 0.5f};
  for (int64_t t = 1; t <= 4; t++) m.problem.intensities[t] = x[t - 1];

  planfigures f = measureplan(kept, m.problem);
  // a: 3 x 1 + 1 x 2; b: 4 x 2; c: 1 x 4 + 2 x 0.5.
  EXPECT_EQ(f.output[0], 5.0f);
  EXPECT_EQ(f.output[1], 8.0f);
  EXPECT_EQ(f.output[2], 5.0f);
  // b: 2 x 1 + 0.5 x 4; c: 1 x 2.
  EXPECT_EQ(f.used[0], 0.0f);
  EXPECT_EQ(f.used[1], 4.0f);
  EXPECT_EQ(f.used[2], 2.0f);
  EXPECT_EQ(f.stock[1], 10.0f);
  EXPECT_EQ(f.left[1], 6.0f);
  EXPECT_EQ(f.left[2], 5.0f);
  // a makes 5 of 6, b 8 of 2; c has no target.
  EXPECT_EQ(f.level[0], 5.0f / 6.0f);
  EXPECT_EQ(f.level[1], 4.0f);
  EXPECT_TRUE(std::isnan(f.level[2]));
  EXPECT_EQ(f.bylevel, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(f.levelproduct, 0);
  EXPECT_EQ(f.planlevel, 5.0f / 6.0f);
}

// A technique that runs without limit adds nothing to the products it does
// not touch; equal levels stay in product order and a level that is not a
// number comes last.
TEST(MeasurePlan, UnlimitedTechniquesTiesAndNotANumber) {
  model m;
  asreadmodel kept = keepasread(m.problem);
  const float inf = INFINITY;
  // Levels: a (3 x1 + x2) / 6, b 4 x2 / 2.
  struct example {
    const char* what;
    float x[4];
    std::vector<int64_t> bylevel;
  } examples[] = {
      {"a lower, c unlimited", {1, 0.5f, 0, inf}, {0, 1}},
      {"b lower", {10, 0.5f, 0, 0}, {1, 0}},
      {"a tied with b", {11, 3, 0, 0}, {0, 1}},
      {"a not a number", {inf, -inf, 0, 0}, {1, 0}},
  };
  for (const example& e : examples) {
    for (int64_t t = 1; t <= 4; t++) m.problem.intensities[t] = e.x[t - 1];
    planfigures f = measureplan(kept, m.problem);
    EXPECT_EQ(f.bylevel, e.bylevel) << e.what;
    EXPECT_EQ(f.levelproduct, e.bylevel[0]) << e.what;
    EXPECT_EQ(f.planlevel, f.level[e.bylevel[0]]) << e.what;
  }
  for (int64_t t = 1; t <= 4; t++) m.problem.intensities[t] = examples[0].x[t - 1];
  planfigures f = measureplan(kept, m.problem);
  EXPECT_TRUE(std::isinf(f.output[2]));
  EXPECT_EQ(f.output[0], 3.5f);
  EXPECT_EQ(f.used[1], 2.0f);
  EXPECT_EQ(f.used[2], 0.5f);
}

TEST(BindingStock, AtLeastTheShareOfAPositiveStock) {
  EXPECT_TRUE(bindingstock(20.0f, 20.0f));
  EXPECT_TRUE(bindingstock(10000.0f, 9999.0f));
  EXPECT_FALSE(bindingstock(10000.0f, 9998.9f));
  EXPECT_FALSE(bindingstock(0.0f, 0.0f));
  EXPECT_FALSE(bindingstock(40.0f, 39.9595f));
}

// Twelve target products the plan makes none of: ten lines, then a count.
TEST(ZeroOutputWarning, CappedLikeTheOtherWarnings) {
  std::string head = "t";
  std::string rows;
  for (int j = 1; j <= 12; j++) head.append(",m").append(std::to_string(j));
  for (int half = 0; half < 2; half++) {
    for (int j = 1; j <= 12; j++) {
      rows.append("p").append(std::to_string(j));
      for (int k = 1; k <= 12; k++) rows += half == 1 && j == k ? ",1" : ",0";
      rows += "\n";
    }
  }
  std::string g = "g", s = "s";
  for (int j = 1; j <= 12; j++) {
    g += ",1";
    s += ",1";
  }
  csvtable techniques = tableof(head + "\n" + rows);
  planningproblem problem =
      setupproblem(techniques, tableof(head + "\n" + g + "\n"), tableof(head + "\n" + s + "\n"));
  asreadmodel kept = keepasread(problem);
  problem.intensities.fill(0.0f);
  problem.intensities[4] = 1.0f;  // p4 is made
  planfigures f = measureplan(kept, problem);

  warninglog log;
  warnzerooutput(techniques, problem, f, log);
  char* text = nullptr;
  size_t size = 0;
  std::FILE* mem = open_memstream(&text, &size);
  log.writeto(mem);
  std::fclose(mem);
  std::string written(text, size);
  std::free(text);
  std::string expected;
  for (int j : {1, 2, 3, 5, 6, 7, 8, 9, 10, 11}) {
    expected += "ostrel: warning: 'p" + std::to_string(j) + "' (product " + std::to_string(j) +
                ") has a target but the plan makes none of it\n";
  }
  expected += "ostrel: warning: 1 more products the plan makes none of not shown\n";
  EXPECT_EQ(written, expected);
}

}  // namespace
}  // namespace ostrel
