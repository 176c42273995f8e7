// The command line's options, the linear program written by --lp, and
// outputs that cannot be written, through the real program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::readwhole;
using ostreltest::runprocess;
using ostreltest::tempdir;

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples/";
const std::string kT = kExamples + "techniques.csv";
const std::string kG = kExamples + "targets.csv";
const std::string kR = kExamples + "resources.csv";
const std::string kUsage = "usage: ostrel [OPTION]... TECHNIQUES TARGETS RESOURCES\n";
const std::string kNoTables =
    "ostrel: missing the TECHNIQUES, TARGETS and RESOURCES tables (3 paths needed)\n";

std::string expectedreport() { return readwhole(kExamples + "expected-report.txt"); }

struct optioncase {
  const char* name;
  std::vector<std::string> args;
  int status;
  // Standard output: "=report" for the example's report, else exactly this.
  std::string out;
  std::string err;  // standard error, exactly
};

std::vector<optioncase> optioncases() {
  const std::string report = "=report";
  return {
      {"no options", {kT, kG, kR}, 0, report, ""},
      {"options before the paths", {"--optimiser=elvards", "--format=report", kT, kG, kR}, 0,
       report, ""},
      {"double dash ends the options", {"--", kT, kG, kR}, 0, report, ""},
      {"later arguments ignored, options among them", {kT, kG, kR, "--bogus", "x"}, 0, report,
       "ostrel: warning: extra path '--bogus' and 1 more ignored (3 paths needed)\n"},
      {"a fourth path ignored", {kT, kG, kR, "x.csv"}, 0, report,
       "ostrel: warning: extra path 'x.csv' ignored (3 paths needed)\n"},
      // After the first path nothing is an option: "--explain" is the second path.
      {"an option after a path is a path", {kT, "--explain", kG, kR}, 2,
       "error opening or parsing file --explain\n",
       "ostrel: warning: extra path '" + kR + "' ignored (3 paths needed)\n"},
      {"double dash makes the next argument a path", {"--", "--help", kG, kR}, 2,
       "error opening or parsing file --help\n", ""},
      {"unknown option", {"--bogus", kT, kG, kR}, 2, "",
       "ostrel: unknown option '--bogus'\n" + kUsage},
      {"unknown option with a value", {"--bogus=1", kT, kG, kR}, 2, "",
       "ostrel: unknown option '--bogus'\n" + kUsage},
      {"missing value", {"--lp", kT, kG, kR}, 2, "",
       "ostrel: option '--lp' needs a value: --lp=FILE\n" + kUsage},
      {"empty value", {"--optimiser=", kT, kG, kR}, 2, "",
       "ostrel: option '--optimiser' needs a value: --optimiser=elvards|ostrels|simplex|pdhg\n" + kUsage},
      {"value not allowed", {"--format=xml", kT, kG, kR}, 2, "",
       "ostrel: option '--format' takes report or json, not 'xml'\n" + kUsage},
      {"value on a flag", {"--explain=yes", kT, kG, kR}, 2, "",
       "ostrel: option '--explain' takes no value\n" + kUsage},
      {"a bad option wins over --help", {"--help", "--bogus"}, 2, "",
       "ostrel: unknown option '--bogus'\n" + kUsage},
      {"no arguments", {}, 2, "error opening or parsing file \n", kNoTables + kUsage},
      {"options but no paths", {"--optimiser=ostrels"}, 2, "error opening or parsing file \n",
       kNoTables + kUsage},
      // The first two load; the empty path fails as before, and standard
      // error says which tables the command line lacks.
      {"one path", {kT}, 2, "error opening or parsing file \n",
       "ostrel: missing the TARGETS and RESOURCES tables (3 paths needed)\n" + kUsage},
      {"two paths", {kT, kG}, 2, "error opening or parsing file \n",
       "ostrel: missing the RESOURCES table (3 paths needed)\n" + kUsage},
      // An earlier path that cannot be loaded is the line on standard
      // output; the lacking table is still named.
      {"two paths, the first missing", {"/nonexistent/t.csv", kG}, 2,
       "error opening or parsing file /nonexistent/t.csv\n",
       "ostrel: missing the RESOURCES table (3 paths needed)\n" + kUsage},
      {"version", {"--version", kT, kG, kR}, 0, "ostrel " OSTREL_VERSION "\n", ""},
  };
}

class Options : public testing::TestWithParam<optioncase> {};

TEST_P(Options, StatusAndStreams) {
  const optioncase& c = GetParam();
  processresult r = runprocess(OSTREL_BINARY, c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out == "=report" ? expectedreport() : c.out);
  EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Options, testing::ValuesIn(optioncases()),
                         [](const testing::TestParamInfo<optioncase>& info) {
                           std::string name;
                           for (char ch : std::string(info.param.name)) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

TEST(Options, HelpNamesEveryOptionOnStandardOutput) {
  processresult r = runprocess(OSTREL_BINARY, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind(kUsage, 0), 0u) << r.out;
  for (const char* option : {"--explain", "--format=json", "--optimiser=ostrels", "--lp=FILE",
                             "--help", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
}

TEST(Options, OstrelsOptimiserGivesItsOwnPlan) {
  processresult elvards = runprocess(OSTREL_BINARY, {kT, kG, kR});
  processresult ostrels = runprocess(OSTREL_BINARY, {"--optimiser=ostrels", kT, kG, kR});
  EXPECT_EQ(ostrels.status, 0);
  EXPECT_NE(ostrels.out, elvards.out);
  EXPECT_EQ(ostrels.out.rfind("intensities\n", 0), 0u);
}

// The example's linear program, as written and as clp solves it: flour
// binds, 20 / 0.8 = 25 bread against a target of 100, so L = 0.25.
TEST(LinearProgram, ExampleIsWrittenAndSolvesToAQuarter) {
  tempdir dir;
  std::string lp = (dir.path() / "example.lp").string();
  processresult r = runprocess(OSTREL_BINARY, {"--lp=" + lp, kT, kG, kR});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expectedreport());
  std::string text = readwhole(lp);
  for (const char* line : {"\\ x1: technique 'bakery'\n", "\\ x7: technique 'machine shop'\n",
                           "Maximize\n obj: L\nSubject To\n",
                           " target1: + 1 x1 - 100 L >= 0\n", " stock2: + 0.8 x1 <= 20\n",
                           " stock5: + 0.1 x1 + 1.5 x6 + 0.2 x7 <= 30\n", "End\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
  }
  // No constraint for a product without a target (flour) or one nobody uses (bread).
  EXPECT_EQ(text.find("\n target2:"), std::string::npos);
  EXPECT_EQ(text.find("\n stock1:"), std::string::npos);

  processresult clp = runprocess("clp", {lp, "-solve"});
  ASSERT_EQ(clp.status, 0) << "clp (Debian's coinor-clp) must be installed: " << clp.err;
  EXPECT_NE(clp.out.find("Optimal objective 0.25 "), std::string::npos) << clp.out;
}

// Coefficients at the ends of the float range (the targets subnormal, in a
// ratio the method can measure), a name that needs escaping, and a run
// whose initial search fails: the file is written all the same.
TEST(LinearProgram, ExactNumbersAndWrittenWhenTheSearchFails) {
  tempdir dir;
  std::string lp = (dir.path() / "m.lp").string();
  processresult r = runprocess(
      OSTREL_BINARY,
      {"--lp=" + lp,
       dir.write("t.csv", "techniques,\"a\nb\"\np0,0.1\np1,3.4028235e38\nout p0,0\nout p1,16777217\n"),
       dir.write("g.csv", "targets,p0,p1\ntarget,1e-45,4e-45\n"),
       dir.write("r.csv", "resources,p0,p1\nstock,1,2.5\n")});
  EXPECT_EQ(r.status, 231) << r.out;
  std::string text = readwhole(lp);
  EXPECT_NE(text.find("\\ x1: technique 'a\\nb'\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" target1: - 1e-45 L >= 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" target2: + 16777216 x1 - 4e-45 L >= 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" stock1: + 0.1 x1 <= 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" stock2: + 3.4028235e+38 x1 <= 2.5\n"), std::string::npos) << text;
}

TEST(LinearProgram, NotWrittenWhenLoadingFailsOrTheModelIsInvalid) {
  tempdir dir;
  std::string lp = (dir.path() / "m.lp").string();
  processresult r = runprocess(OSTREL_BINARY, {"--lp=" + lp, kT, kG, "/nonexistent.csv"});
  EXPECT_EQ(r.status, 2);
  EXPECT_FALSE(std::filesystem::exists(lp));
  r = runprocess(OSTREL_BINARY, {"--lp=" + lp, kT, dir.write("g.csv", "targets,p0\ntarget,1\n"), kR});
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(std::filesystem::exists(lp));
}

// A file that cannot be written ends the run with status 5 and one line on
// standard error; the LP file's is reported before the run.
TEST(WriteFailure, FullDiskAndUncreatableFile) {
  processresult r = runprocess("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", OSTREL_BINARY,
                                           kT, kG, kR});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "ostrel: cannot write the report: No space left on device\n");

  r = runprocess(OSTREL_BINARY, {"--lp=/nonexistent/dir/m.lp", kT, kG, kR});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "ostrel: cannot write /nonexistent/dir/m.lp: No such file or directory\n");

  r = runprocess("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", OSTREL_BINARY,
                             "--lp=/dev/full", kT, kG, kR});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err, "ostrel: cannot write /dev/full: No space left on device\n");

  r = runprocess("/bin/sh", {"-c", "exec \"$0\" \"$@\" > /dev/full", OSTREL_BINARY, "--help"});
  EXPECT_EQ(r.status, 5);
}

// A reader that goes away ends the program as it ends any filter: quietly.
TEST(WriteFailure, ClosedPipeEndsQuietly) {
  processresult r = runprocess(
      "/bin/bash",
      {"-c", "\"$0\" \"$@\" 2>err | true; echo ${PIPESTATUS[0]}; cat err", OSTREL_BINARY, kT, kG, kR},
      tempdir().path());
  // Either the report fitted the pipe before the reader left (0) or the
  // broken pipe's signal ended the program (141); never a message.
  EXPECT_TRUE(r.out == "0\n" || r.out == "141\n") << r.out;
}

}  // namespace
