// `cmake --install` puts the program and its manual page under a prefix, and
// the installed program plans the example model as the built one does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kSource = OSTREL_SOURCE_DIR;
const std::string kExamples = kSource + "/examples/";

std::string readwhole(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

struct result {
  int status = -1;
  std::string out;
};

// Runs `command` through the shell; `out` gets its standard output, and its
// standard error too when `witherrors`.
result runshell(const std::string& command, bool witherrors) {
  result r;
  std::string redirect = witherrors ? " 2>&1 </dev/null" : " 2>/dev/null </dev/null";
  FILE* pipe = popen((command + redirect).c_str(), "r");
  if (pipe == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
  int wstatus = pclose(pipe);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  return r;
}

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
  result install = runshell(quoted(cmakecommand()) + " --install " + quoted(OSTREL_BUILD_DIR) +
                            " --prefix " + quoted(prefix.string()), true);
  ASSERT_EQ(install.status, 0) << install.out;

  fs::path program = prefix / "bin" / "ostrel";
  ASSERT_TRUE(fs::exists(program)) << install.out;
  result run = runshell(quoted(program.string()) + " " + quoted(kExamples + "techniques.csv") +
                        " " + quoted(kExamples + "targets.csv") + " " +
                        quoted(kExamples + "resources.csv"), false);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, readwhole(kExamples + "expected-report.txt"));

  fs::path manpage = prefix / "share" / "man" / "man1" / "ostrel.1";
  ASSERT_TRUE(fs::exists(manpage)) << install.out;
  EXPECT_EQ(readwhole(manpage), readwhole(kSource + "/doc/ostrel.1"));
}

}  // namespace
