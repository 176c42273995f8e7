// The whole program as a real process: its report, its failure lines and its
// exit statuses.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::runprocess;
using ostreltest::tempdir;

struct modelcase {
  const char* name;
  const char* techniques;
  const char* targets;
  const char* resources;
  int status;
  const char* out;  // the whole of standard output, or its beginning when prefix
  bool prefix;
};

// One technique turning 0.19 of p0 into 3.05 of p0: the stock of 17 is used
// up exactly at intensity 17 / 0.19.
const char* kOneTechnique = "techniques,t1\np0,0.19\nout p0,3.05\n";

const modelcase kCases[] = {
    {"report", kOneTechnique, "targets,p0\ntarget,91\n", "resources,p0\nstock,17\n", 0,
     "intensities\n,t1\n,    89.47369\nodvs\n,p0\n,     1.00000\n", false},
    {"no technique ends the initial search at once", "techniques\np0\np0\n",
     "targets,p0\ntarget,1\n", "resources,p0\nstock,1\n", 231,
     "after            1 trys could not find initial resolving multipliers\n", false},
    {"target count differs", kOneTechnique, "targets,p0,p1\ntarget,1,1\n",
     "resources,p0\nstock,17\n", 3,
     "invalid model: the target table gives 2 products, the technique table 1", true},
    {"resource count differs", kOneTechnique, "targets,p0\ntarget,1\n",
     "resources,p0,p1\nstock,17,1\n", 3,
     "invalid model: the resource table gives 2 products, the technique table 1", true},
    {"technique without output is named", "techniques,t1,idle\np0,1,1\nout p0,1,0\n",
     "targets,p0\ntarget,1\n", "resources,p0\nstock,1\n", 3,
     "invalid model: technique 2 (idle) has no output", true},
    {"first target not positive", kOneTechnique, "targets,p0\ntarget,0\n",
     "resources,p0\nstock,17\n", 3, "invalid model: the target of the first product (p0)", true},
    {"body row longer than the header row", "techniques,t1\np0,0.19,5\nout p0,3.05\n",
     "targets,p0\ntarget,91\n", "resources,p0\nstock,17\n", 201, "range check error: ", true},
    {"target table without a data row", kOneTechnique, "targets,p0\n",
     "resources,p0\nstock,17\n", 201, "range check error: the target table ", true},
};

class ModelRun : public testing::TestWithParam<modelcase> {};

TEST_P(ModelRun, StatusAndOutput) {
  const modelcase& c = GetParam();
  tempdir dir;
  processresult r = runprocess(OSTREL_BINARY, {dir.write("techniques.csv", c.techniques),
                                               dir.write("targets.csv", c.targets),
                                               dir.write("resources.csv", c.resources)});
  EXPECT_EQ(r.status, c.status);
  if (c.prefix) {
    EXPECT_EQ(r.out.substr(0, std::string(c.out).size()), c.out) << r.out;
    // A failure is one line.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  } else {
    EXPECT_EQ(r.out, c.out);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelRun, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<modelcase>& info) {
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p) {
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return n;
                         });

// A ring of 20 workshops, more products and techniques than one block of 16
// of the set-up's transposition.  Workshop t makes one unit of product t-1
// from c = 1 + (t mod 4) / 2 units of product t mod 20, whose stock is
// c x t / 4; the target of product j is (j + 1) / 4.
//
// By hand: each stock has one user, so the first attempt of the initial
// search gives every workshop half its stock (intensity t / 8), which makes
// every product in proportion to its target: all targets are served and all
// products equated.  The one step of the second optimiser then keeps every
// multiplier at 1, hands each workshop half of what is left (3t / 16) and
// scales the plan by 4/3 to use every stock up: intensity t / 4, every
// product exactly at its target, still equated, so the loop stops, and the
// final scaling changes nothing.
TEST(WholeProgram, RingOfTwentyWorkshopsUsesEveryStockUp) {
  const int n = 20;
  // Numbers as the tables hold them: 1.5, 0.375, 5.
  auto number = [](double x) {
    std::ostringstream s;
    s << x;
    return s.str();
  };
  std::vector<double> input(n + 1);  // workshop t's input per unit
  for (int t = 1; t <= n; t++) input[t] = 1 + (t % 4) * 0.5;
  std::ostringstream techniques, targets, resources;
  techniques << "per unit";
  for (int t = 1; t <= n; t++) techniques << ",w" << t;
  techniques << "\n";
  // Inputs first: product j feeds workshop j (workshop 20 for product 0).
  for (int j = 0; j < n; j++) {
    techniques << "p" << j;
    for (int t = 1; t <= n; t++) techniques << "," << (t % n == j ? number(input[t]) : "0");
    techniques << "\n";
  }
  // Outputs: workshop j + 1 makes product j.
  for (int j = 0; j < n; j++) {
    techniques << "p" << j;
    for (int t = 1; t <= n; t++) techniques << (t == j + 1 ? ",1" : ",0");
    techniques << "\n";
  }
  targets << "targets";
  resources << "stocks";
  for (int j = 0; j < n; j++) {
    targets << ",p" << j;
    resources << ",p" << j;
  }
  targets << "\ntarget";
  resources << "\nstock";
  for (int j = 0; j < n; j++) {
    const int t = j == 0 ? n : j;  // the workshop that uses product j
    targets << "," << number((j + 1) / 4.0);
    resources << "," << number(input[t] * t / 4);
  }
  targets << "\n";
  resources << "\n";

  tempdir dir;
  processresult r = runprocess(OSTREL_BINARY, {dir.write("techniques.csv", techniques.str()),
                                               dir.write("targets.csv", targets.str()),
                                               dir.write("resources.csv", resources.str())});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out,
            "intensities\n"
            ",w1,w2,w3,w4,w5,w6,w7,w8,w9,w10,w11,w12,w13,w14,w15,w16,w17,w18,w19,w20\n"
            ",     0.25000,     0.50000,     0.75000,     1.00000,     1.25000,"
            "     1.50000,     1.75000,     2.00000,     2.25000,     2.50000,"
            "     2.75000,     3.00000,     3.25000,     3.50000,     3.75000,"
            "     4.00000,     4.25000,     4.50000,     4.75000,     5.00000\n"
            "odvs\n"
            ",p0,p1,p2,p3,p4,p5,p6,p7,p8,p9,p10,p11,p12,p13,p14,p15,p16,p17,p18,p19\n"
            ",     1.00000,     1.00000,     1.00000,     1.00000,     1.00000,"
            "     1.00000,     1.00000,     1.00000,     1.00000,     1.00000,"
            "     1.00000,     1.00000,     1.00000,     1.00000,     1.00000,"
            "     1.00000,     1.00000,     1.00000,     1.00000,     1.00000\n");
}

TEST(ProgramArguments, LoadFailuresNameThePathAndStopWithStatus2) {
  tempdir dir;
  std::string tech = dir.write("t.csv", kOneTechnique);
  std::string targets = dir.write("g.csv", "targets,p0\ntarget,91\n");
  std::string empty = dir.write("empty.csv", "");
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "error opening or parsing file \n"},
      {{tech, targets}, "error opening or parsing file \n"},
      {{dir.path().string(), targets, targets}, "error opening or parsing file " + dir.path().string() + "\n"},
      {{tech, dir.path() / "missing.csv", targets},
       "error opening or parsing file " + (dir.path() / "missing.csv").string() + "\n"},
      {{tech, targets, empty}, "error opening or parsing file " + empty + "\n"},
  };
  for (const auto& c : cases) {
    processresult r = runprocess(OSTREL_BINARY, c.args);
    EXPECT_EQ(r.status, 2) << c.out;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(ProgramArguments, ArgumentsAfterTheThirdAreIgnored) {
  tempdir dir;
  std::vector<std::string> args = {dir.write("t.csv", kOneTechnique),
                                   dir.write("g.csv", "targets,p0\ntarget,91\n"),
                                   dir.write("r.csv", "resources,p0\nstock,17\n")};
  processresult three = runprocess(OSTREL_BINARY, args);
  args.push_back("/nonexistent/fourth.csv");
  args.push_back("fifth");
  processresult five = runprocess(OSTREL_BINARY, args);
  EXPECT_EQ(three.status, 0);
  EXPECT_EQ(five.status, 0);
  EXPECT_EQ(three.out, five.out);
}

}  // namespace
