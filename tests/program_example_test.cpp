// The bundled example model: the built program must print exactly the report
// that examples/expected-report.txt holds, and README.md must show that report.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

std::string readwhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct result {
  int status = -1;
  std::string out;
};

// Runs `program` on the example's three tables; standard error is dropped.
result runonexample(const std::string& program) {
  std::string command = "'" + program + "' '" + kExamples + "techniques.csv' '" + kExamples +
                        "targets.csv' '" + kExamples + "resources.csv' 2>/dev/null </dev/null";
  result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int wstatus = pclose(pipe);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  return r;
}

TEST(ExampleModel, ReportMatchesExpectedByteForByte) {
  std::string expected = readwhole(kExamples + "expected-report.txt");
  ASSERT_FALSE(expected.empty()) << "examples/expected-report.txt is missing";
  result r = runonexample(OSTREL_BINARY);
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
