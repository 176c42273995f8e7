// `cmake --install` puts the program and its manual page under a prefix, and
// the installed program plans the example model as the built one does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/processrunner.h"

namespace {

namespace fs = std::filesystem;
using ostreltest::processresult;
using ostreltest::readwhole;
using ostreltest::runprocess;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

// The cmake that configured this build, as its cache records it.
std::string cmakecommand() {
  std::ifstream cache(fs::path(OSTREL_BUILD_DIR) / "CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  for (std::string line; std::getline(cache, line);) {
    if (line.rfind(key, 0) == 0) return line.substr(key.size());
  }
  return "cmake";
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    prefix = fs::temp_directory_path() / ("ostrel-install-" + std::to_string(getpid()));
    fs::remove_all(prefix);
  }
  void TearDown() override { fs::remove_all(prefix); }

  fs::path prefix;
};

TEST_F(Install, PutsProgramAndManualPageUnderThePrefix) {
  processresult install = runprocess(
      cmakecommand(), {"--install", OSTREL_BUILD_DIR, "--prefix", prefix.string()});
  ASSERT_EQ(install.status, 0) << install.out << install.err;

  fs::path program = prefix / "bin" / "ostrel";
  ASSERT_TRUE(fs::exists(program)) << install.out;
  processresult run = runprocess(program.string(), {kExamples + "techniques.csv",
                                                    kExamples + "targets.csv",
                                                    kExamples + "resources.csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, readwhole(kExamples + "expected-report.txt"));

  fs::path manpage = prefix / "share" / "man" / "man1" / "ostrel.1";
  ASSERT_TRUE(fs::exists(manpage)) << install.out;
  EXPECT_EQ(readwhole(manpage), readwhole(kSource + "/doc/ostrel.1"));
}

}  // namespace
