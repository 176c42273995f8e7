// Tables that come from pipes, FIFOs and standard input, run through the
// built binary under bash as a script would run it: the same bytes give the
// same report as the files, and a pipe that brings too much is refused
// without the program holding all of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::runprocess;

const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples/";
constexpr long kLimitKib = 31457280 / 1024;

// Runs `script` under bash with $0 the program, $1 $2 $3 the example's
// technique, target and resource tables, and `more` from $4 on.
processresult runscript(const std::string& script, const std::vector<std::string>& more = {}) {
  std::vector<std::string> args{"-c", script, OSTREL_BINARY, kExamples + "techniques.csv",
                                kExamples + "targets.csv", kExamples + "resources.csv"};
  args.insert(args.end(), more.begin(), more.end());
  return runprocess("bash", args);
}

TEST(Pipes, SameReportAsFromTheFiles) {
  processresult files = runscript(R"(exec "$0" "$1" "$2" "$3")");
  ASSERT_EQ(files.status, 0) << files.out << files.err;
  ostreltest::tempdir dir;
  const std::string fifo = (dir.path() / "techniques.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct scriptcase {
    const char* name;
    const char* script;
  };
  const scriptcase cases[] = {
      {"three process substitutions", R"(exec "$0" <(cat "$1") <(cat "$2") <(cat "$3"))"},
      {"/dev/stdin from a pipe", R"(cat "$1" | "$0" /dev/stdin "$2" "$3")"},
      {"/dev/stdin from a file", R"(exec "$0" /dev/stdin "$2" "$3" < "$1")"},
      {"a FIFO", R"(cat "$1" > "$4" & exec "$0" "$4" "$2" "$3")"},
      // The bytes arrive a line at a time, so the reads come back short.
      {"a slow pipe", R"(exec "$0" <(while IFS= read -r l; do printf '%s\n' "$l"; sleep 0.01; done < "$1") "$2" "$3")"},
  };
  for (const scriptcase& c : cases) {
    SCOPED_TRACE(c.name);
    processresult r = runscript(c.script, {fifo});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, files.out);
    EXPECT_EQ(r.err, files.err);
  }
}

// A pipe of 40 MB and a device that never ends are both refused once the
// limit has arrived, and the program's peak memory is its usual footprint
// (that of a run refusing a missing file) plus about the limit.  The address
// space is capped so that a reader that does not stop fails quickly instead
// of filling the machine's memory.
TEST(Pipes, TooMuchIsRefusedWithoutHoldingIt) {
#ifdef OSTREL_SANITIZED
  const std::string cap;  // the sanitizers reserve terabytes of address space
#else
  const std::string cap = "ulimit -v 1048576; ";
#endif
  processresult missing = runscript(cap + R"(exec "$0" /nonexistent "$2" "$3")");
  ASSERT_EQ(missing.status, 2) << missing.out << missing.err;
  const char* scripts[] = {
      R"(exec "$0" <(head -c 40000000 /dev/zero) "$2" "$3")",
      R"(exec "$0" /dev/zero "$2" "$3")",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    processresult r = runscript(cap + script);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out.rfind("error opening or parsing file /dev/", 0), 0u) << r.out;
#ifndef OSTREL_SANITIZED
    EXPECT_LT(r.maxrsskib, missing.maxrsskib + kLimitKib + 4096);
#endif
  }
}

}  // namespace
