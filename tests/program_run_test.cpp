// The whole program as a real process: its report, its failure lines and its
// exit statuses.
#include <gtest/gtest.h>

#include <cctype>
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
