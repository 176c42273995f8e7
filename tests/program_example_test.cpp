// The bundled example model: the built program must print exactly the report
// that examples/expected-report.txt holds, and README.md must show that report.
#include <gtest/gtest.h>

#include <string>

#include "tests/processrunner.h"

namespace {

using ostreltest::readwhole;
using ostreltest::runprocess;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

TEST(ExampleModel, ReportMatchesExpectedByteForByte) {
  std::string expected = readwhole(kExamples + "expected-report.txt");
  ASSERT_FALSE(expected.empty()) << "examples/expected-report.txt is missing";
  ostreltest::processresult r =
      runprocess(OSTREL_BINARY, {kExamples + "techniques.csv", kExamples + "targets.csv",
                                 kExamples + "resources.csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, expected);
}

// The README explains the example's report line by line; it must be the one
// the program prints.
TEST(ExampleModel, ReadmeShowsTheExpectedReport) {
  std::string expected = readwhole(kExamples + "expected-report.txt");
  std::string readme = readwhole(kSource + "/README.md");
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(readme.find("```\n" + expected + "```\n"), std::string::npos)
      << "README.md has no code block holding examples/expected-report.txt";
}

}  // namespace
