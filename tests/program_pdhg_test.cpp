// The whole program under --optimiser=pdhg: the example within the gap, the
// limits and their warning, the options, and the bounds of every golden
// model and of the US 1997 tables against the simplex optimum, with the
// bound the method's own valuations prove.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace ostrel {
namespace {

using ostreltest::modelpaths;
using ostreltest::processresult;
using ostreltest::runprocess;
using ostreltest::tempdir;
using ostreltest::withoptions;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

// The number after `key` in `text` ("key" then the number), NaN when absent.
double numberafter(const std::string& text, const std::string& key) {
  const size_t at = text.find(key);
  if (at == std::string::npos) return NAN;
  return std::strtod(text.c_str() + at + key.size(), nullptr);
}

struct bounds {
  double lower = NAN, upper = NAN, gap = NAN;
};

bounds boundsof(const std::string& json) {
  bounds b;
  const size_t at = json.find("\"bounds\": [");
  if (at == std::string::npos) return b;
  char* end = nullptr;
  b.lower = std::strtod(json.c_str() + at + 11, &end);
  b.upper = std::strtod(end + 1, nullptr);
  b.gap = numberafter(json, "\"gap\": ");
  return b;
}

// L* of the example, 20 flour / 0.8 per bread / 100 bread, in the floats
// of the tables.
constexpr double kExampleOptimum = 0.24999999627470978;

TEST(PdhgProgram, ExampleWithinTheGap) {
  const std::vector<std::string> paths = modelpaths(kExamples);
  processresult json = runprocess(OSTREL_BINARY, withoptions({"--optimiser=pdhg", "--format=json"}, paths));
  ASSERT_EQ(json.status, 0) << json.out;
  EXPECT_NE(json.out.find("\"optimiser\": \"pdhg\""), std::string::npos);
  EXPECT_NE(json.out.find("\"stop\": \"gap\""), std::string::npos);
  const bounds b = boundsof(json.out);
  EXPECT_LE(b.lower, kExampleOptimum);
  EXPECT_GE(b.upper, kExampleOptimum);
  EXPECT_LE(b.gap, 1e-6);
  EXPECT_EQ(json.err, "");
  // Flour, the one binding stock, is worth 1/80 of the level a unit.
  EXPECT_NE(json.out.find("{\"name\": \"flour\", \"valuation\": 0.0125"), std::string::npos) << json.out;

  processresult explained = runprocess(OSTREL_BINARY, withoptions({"--optimiser=pdhg", "--explain"}, paths));
  ASSERT_EQ(explained.status, 0);
  EXPECT_NE(explained.out.find("The best level these stocks allow lies between 0.249999981 and 0.249999996\n"
                               "  (gap 6.1e-08, proven by"),
            std::string::npos)
      << explained.out;

  // The simplex optimum is its own bounds.
  processresult simplex = runprocess(OSTREL_BINARY, withoptions({"--optimiser=simplex", "--format=json"}, paths));
  const bounds own = boundsof(simplex.out);
  EXPECT_EQ(own.lower, numberafter(simplex.out, "\"optimum\": "));
  EXPECT_EQ(own.upper, own.lower);
  EXPECT_EQ(own.gap, 0.0);
}

// A limit that stops the run first: still a plan and proven bounds, status
// 0, and a warning that says the gap was not reached.
TEST(PdhgProgram, LimitStopsWithAWarning) {
  processresult r = runprocess(
      OSTREL_BINARY,
      withoptions({"--optimiser=pdhg", "--format=json", "--gap=0", "--iterations=3"}, modelpaths(kExamples)));
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"steps\": 3, \"stop\": \"iterations\""), std::string::npos) << r.out;
  const bounds b = boundsof(r.out);
  EXPECT_LE(b.lower, kExampleOptimum);
  EXPECT_GE(b.upper, kExampleOptimum);
  EXPECT_EQ(r.err.rfind("ostrel: warning: the gap reached is ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("not the 0 asked for: the iteration limit (3) stopped the run\n"), std::string::npos);

  // A time limit far below the run's length (sut-obs takes its 100000
  // iterations, over a second) says so too.
  processresult timed = runprocess(
      OSTREL_BINARY, withoptions({"--optimiser=pdhg", "--format=json", "--seconds=0.01"},
                                 modelpaths(kExamples + "us1997/sut-obs/")));
  ASSERT_EQ(timed.status, 0);
  EXPECT_NE(timed.out.find("\"stop\": \"seconds\""), std::string::npos);
  EXPECT_NE(timed.err.find("the time limit (0.01 s) stopped the run after "), std::string::npos) << timed.err;
}

TEST(PdhgProgram, OptionsOutOfPlace) {
  struct row {
    std::vector<std::string> options;
    const char* error;
  } rows[] = {
      {{"--gap=1e-3"}, "ostrel: option '--gap' needs --optimiser=pdhg"},
      {{"--iterations=10", "--optimiser=simplex"}, "ostrel: option '--iterations' needs --optimiser=pdhg"},
      {{"--optimiser=pdhg", "--gap=-1"}, "ostrel: option '--gap' takes a number at or above 0, not '-1'"},
      {{"--optimiser=pdhg", "--gap=1e-3x"}, "ostrel: option '--gap' takes a number at or above 0, not '1e-3x'"},
      {{"--optimiser=pdhg", "--iterations=0"},
       "ostrel: option '--iterations' takes a whole number at or above 1, not '0'"},
      {{"--optimiser=pdhg", "--iterations=2.5"},
       "ostrel: option '--iterations' takes a whole number at or above 1, not '2.5'"},
      {{"--optimiser=pdhg", "--seconds=0"}, "ostrel: option '--seconds' takes a number above 0, not '0'"},
      {{"--optimiser=pdhg", "--threads=0"},
       "ostrel: option '--threads' takes a whole number from 1 to 64, not '0'"},
      {{"--threads=2", "--optimiser=simplex"},
       "ostrel: option '--threads' needs --optimiser=pdhg, elvards or ostrels"},
      {{"--optimiser=pdhg", "--seconds"}, "ostrel: option '--seconds' needs a value: --seconds=S"},
  };
  for (const row& r : rows) {
    processresult p = runprocess(OSTREL_BINARY, withoptions(r.options, modelpaths(kExamples)));
    EXPECT_EQ(p.status, 2) << r.error;
    EXPECT_EQ(p.out, "") << r.error;
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), r.error);
  }
}

// Every golden model and the US 1997 tables: where the simplex certifies
// L*, the first-order bounds (after a few thousand iterations, whatever the
// gap) hold it between them, and so does the bound of the method's own
// valuations from above; where the simplex refuses the model, so does the
// first-order optimiser, with the same line.
TEST(PdhgProgram, BoundsHoldTheSimplexOptimum) {
  std::vector<std::string> folders;
  for (const auto& e : std::filesystem::directory_iterator(kSource + "/tests/golden")) {
    folders.push_back(e.path().string() + "/");
  }
  for (const char* m : {"iot-obs", "iot-tight30", "sut-obs", "sut-tight30"}) {
    folders.push_back(kExamples + "us1997/" + m + "/");
  }
  int compared = 0, methodbounds = 0;
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    const std::vector<std::string> paths = modelpaths(folder);
    processresult simplex = runprocess(OSTREL_BINARY, withoptions({"--optimiser=simplex", "--format=json"}, paths));
    processresult pdhg = runprocess(
        OSTREL_BINARY, withoptions({"--optimiser=pdhg", "--format=json", "--iterations=3000"}, paths));
    if (simplex.status != 0) {
      if (simplex.status != 6) {
        EXPECT_EQ(pdhg.status, simplex.status);
        EXPECT_EQ(pdhg.out, simplex.out);
      }
      continue;
    }
    ASSERT_EQ(pdhg.status, 0) << pdhg.out;
    const double optimum = numberafter(simplex.out, "\"optimum\": ");
    const bounds b = boundsof(pdhg.out);
    EXPECT_LE(b.lower, optimum * (1 + 1e-9));
    EXPECT_GE(b.upper, optimum * (1 - 1e-9));
    compared++;
    processresult method = runprocess(OSTREL_BINARY, withoptions({"--explain"}, paths));
    const double bound = numberafter(method.out, "The plan's own valuations prove: at most ");
    if (!std::isnan(bound)) {
      EXPECT_GE(bound, optimum * (1 - 1e-6)) << "the method's valuations";
      methodbounds++;
    }
  }
  EXPECT_GE(compared, 50);
  EXPECT_GE(methodbounds, 20);
}

// Above 20000 products --explain under the method does not run the simplex;
// the bound from the plan's own valuations stands alone.  One technique
// makes product 0 (target 10) from product 1 (stock 5): L* = 0.5.
TEST(PdhgProgram, LargeModelsGetTheValuationsBoundAlone) {
  constexpr int kProducts = 20001;
  std::string techniques = "x,make\n", targets = "x", resources = "x";
  for (int half = 0; half < 2; half++) {
    for (int j = 0; j < kProducts; j++) {
      const bool one = half == 0 ? j == 1 : j == 0;  // the input, then the output
      techniques += "p" + std::to_string(j) + (one ? ",1\n" : ",0\n");
    }
  }
  std::string targetrow = "t", resourcerow = "r";
  for (int j = 0; j < kProducts; j++) {
    targets += ",p" + std::to_string(j);
    resources += ",p" + std::to_string(j);
    targetrow += j == 0 ? ",10" : ",0";
    resourcerow += j == 1 ? ",5" : ",0";
  }
  tempdir dir;
  processresult r = runprocess(OSTREL_BINARY, {"--explain", dir.write("T.csv", techniques),
                                               dir.write("G.csv", targets + "\n" + targetrow + "\n"),
                                               dir.write("R.csv", resources + "\n" + resourcerow + "\n")});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 2000);
  const std::string line =
      "The best level these stocks allow: not solved for (more than 20000 products);\n"
      "  the plan's own valuations prove: at most ";
  ASSERT_NE(r.out.find(line), std::string::npos) << r.out.substr(r.out.find("Optimiser"), 1500);
  EXPECT_GE(numberafter(r.out, line), 0.5);
  EXPECT_EQ(r.out.find("certified optimum"), std::string::npos);
}

}  // namespace
}  // namespace ostrel
