// Hostile inputs, run through the built binary: whatever the files hold, the
// program ends with the report or one line and a documented status, in
// bounded time and memory, without a signal or a core dump; and input it
// does not read is named on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

#ifdef OSTREL_SANITIZED
// Under the sanitizers the big files shrink to 1 MiB and memory is not
// measured (the sanitizers' own shadow memory would swamp it).
constexpr size_t kBigFile = (1 << 20) - 1;
#else
constexpr size_t kBigFile = 31457280 - 1;  // one byte under the size limit
#endif

using run = ostreltest::processresult;
using ostreltest::readwhole;

class Hostile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream f(path, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(f.good()) << path;
    return path;
  }

  // Runs the program on `args`, killing it after `limit` seconds.
  run runostrel(const std::vector<std::string>& args, int limit = 120) {
    run r = ostreltest::runprocess(OSTREL_BINARY, args, {}, limit);
    if (r.timedout) ADD_FAILURE() << "still running after " << limit << " s";
    return r;
  }

  // The example model's files, so that a case changes one table only.
  std::string example(const std::string& name) {
    return readwhole(std::string(OSTREL_SOURCE_DIR) + "/examples/" + name + ".csv");
  }

  ostreltest::tempdir temp_;
  const std::string dir_ = temp_.path().string();
};

// Replaces the first `from` in `s` with `to`.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Replaces every `from` in `s` with `to`.
std::string replacedall(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Files just under the size limit that are all separators, one field or one
// number.  Each loads (or is refused) as a file of its shape must be, with
// no recursion that could overflow the stack, and with its memory bounded by
// the file plus the tree and table it makes.  Each is the technique table of
// an otherwise good model; what it yields is a model with the wrong number
// of products.
TEST_F(Hostile, FilesJustUnderTheSizeLimit) {
  const std::string n = std::to_string(kBigFile);
  // The bytes are made and written one case at a time, and freed before the
  // program starts, so that the child forked from this process begins small
  // and its peak memory is its own.
  struct bigcase {
    const char* name;
    std::string (*bytes)();
    std::string out;        // the whole of standard output
    double treebytes;       // what the tree and table need, about
  } cases[] = {
      // kBigFile rows of one empty cell (the last dropped): two nodes of 5
      // bytes a row, a length byte a text and a row header of 4 bytes.
      {"linefeeds", [] { return std::string(kBigFile, '\n'); },
       "invalid model: the target table gives 8 products, the technique table " +
           std::to_string((kBigFile - 1) / 2) + "\n",
       kBigFile * (10.0 + 1 + 4)},
      // One row of kBigFile + 1 empty cells, column headers and intensities
      // of 4 bytes each, the model's two start offsets of 8 bytes per
      // technique, and no product at all.
      {"commas", [] { return std::string(kBigFile, ','); },
       "invalid model: the target table gives 8 products, the technique table 0\n",
       kBigFile * (5.0 + 2 + 4 + 4 + 16)},
      {"quotedfield", [] { return '"' + std::string(kBigFile - 2, 'q') + '"'; },
       "invalid model: the target table gives 8 products, the technique table 0\n", 0},
      {"digits", [] { return std::string(kBigFile, '7'); },
       "invalid model: the target table gives 8 products, the technique table 0\n", 0},
  };
  const std::string targets = write("targets.csv", example("targets"));
  const std::string resources = write("resources.csv", example("resources"));
  for (const bigcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = write(c.name, c.bytes());
    run r = runostrel({path, targets, resources});
    std::remove(path.c_str());
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    std::printf("[ hostile  ] %-12s %8zu bytes  %6.2f s  %8ld KiB peak\n", c.name, kBigFile,
                r.seconds, r.maxrsskib);
#ifndef OSTREL_SANITIZED
    // The file is read whole once; what comes on top is the tree and the
    // table, plus a margin for the program itself.
    double bound = 1.25 * (static_cast<double>(kBigFile) + c.treebytes) + 64e6;
    EXPECT_LE(r.maxrsskib * 1024.0, bound);
    EXPECT_LE(r.seconds, 30.0);
#endif
  }
}

// A first row of two million cells over two million rows: a data matrix of
// 16 TB.  It is refused before anything is allocated, with one line that
// names the file and the size, and status 4 -- no abort, no core.
TEST_F(Hostile, TerabyteMatrixIsRefused) {
  std::string bytes(2000000, ',');
  bytes.append(2000000, '\n');
  const size_t size = bytes.size();
  std::string path = write("wide.csv", bytes);
  std::string().swap(bytes);
  run r = runostrel({path, write("targets.csv", example("targets")),
                     write("resources.csv", example("resources"))});
  EXPECT_EQ(r.signal, 0);
  EXPECT_FALSE(r.coredump);
  EXPECT_EQ(r.status, 4);
  // 1999999 rows by 2000000 columns of 4 bytes.
  EXPECT_EQ(r.out.rfind("not enough memory for the data matrix of " + path + ": 15999992000000 bytes asked for", 0),
            0u)
      << r.out;
  EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
  std::printf("[ hostile  ] %-12s %8zu bytes  %6.2f s  %8ld KiB peak\n", "terabyte", size,
              r.seconds, r.maxrsskib);
}

// Odd bytes in the example model: each case changes one table, and says
// what the report becomes, or the line and status the run ends with.
TEST_F(Hostile, OddBytes) {
  const std::string techniques = example("techniques");
  const std::string targets = example("targets");
  const std::string resources = example("resources");
  const run clean = runostrel({write("t.csv", techniques), write("g.csv", targets),
                               write("r.csv", resources)});
  ASSERT_EQ(clean.status, 0) << clean.out;
  const std::string report = clean.out;

  struct oddcase {
    const char* name;
    std::string techniques, targets, resources;
    int status;
    std::string out;         // the whole of standard output
    std::string errcontains;  // "" when nothing may go to standard error
    int errlines = 1;         // lines on standard error when errcontains is set
  } cases[] = {
      // A NUL byte is an ordinary character: kept in a name, and it ends the
      // digits of a number as any other letter would.
      {"NUL in a name", replaced(techniques, "bakery", std::string("bak\0ery", 7)), targets,
       resources, 0, replaced(report, "bakery", std::string("bak\0ery", 7)), ""},
      {"NUL after a number", replaced(techniques, "0.8,", std::string("0.8\0\0,", 6)), targets,
       resources, 0, report, ""},
      // Bytes from 128 on are one character each, written out as UTF-8.
      {"bytes 128-255", replaced(techniques, "mill", "m\xe9ll\xff"), targets, resources, 0,
       replaced(report, "mill", "m\xc3\xa9ll\xc3\xbf"), ""},
      // Byte 26 inside quotes is a character of the field ...
      {"byte 26 quoted", replaced(techniques, "colliery", "\"coll\x1aiery\""), targets, resources,
       0, replaced(report, "colliery", "coll\x1aiery"), ""},
      // ... and outside them it ends the data, by design and without a word.
      {"byte 26 bare", techniques, targets, resources + "\x1a" "more,1,2,3\n", 0, report, ""},
      // A carriage return without a line feed ends no line: the target table
      // is then one row, with no data row.
      {"lone carriage returns", techniques, replaced(targets, "\n", "\r"), resources, 201,
       "range check error: ", ""},
      // An unclosed quote in an odd last row of the technique table: the
      // field runs to the end of the file, the row is not used, and the
      // warning says where it began (a second says the row is not used).
      {"unclosed quote", techniques + "\"never closed,1,2\n", targets, resources, 0, report,
       ":18:1: warning: ", 2},
      // 1e999 is beyond single precision: infinity.  A stock of infinity is
      // used up by no plan; the report still comes out whole.
      {"1e999", techniques, targets, replaced(resources, "1000", "1e999"), 0, "", ""},
  };
  for (const oddcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string t = write("t.csv", c.techniques);
    run r = runostrel({t, write("g.csv", c.targets), write("r.csv", c.resources)});
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, c.status) << r.out;
    if (c.status == 201) {
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
      EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    } else if (!c.out.empty()) {
      EXPECT_EQ(r.out, c.out);
    } else {
      EXPECT_EQ(r.out.rfind("intensities\n", 0), 0u) << r.out;
    }
    if (c.errcontains.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(r.err.rfind("ostrel: " + t + c.errcontains, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.errlines) << r.err;
      EXPECT_EQ(r.err.back(), '\n') << r.err;
    }
  }

  run dir = runostrel({dir_, write("g.csv", targets), write("r.csv", resources)});
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(dir.out, "error opening or parsing file " + dir_ + "\n");
}

// Reading that stops before the end of a file, for anything but byte 26, is
// named on standard error -- file, line, column and the byte -- while
// standard output and the status stay what they are without the rest.
TEST_F(Hostile, EarlyStopIsNamedOnStandardError) {
  const std::string techniques = write("t.csv", example("techniques"));
  const std::string targets = write("g.csv", example("targets"));
  const run clean = runostrel({techniques, targets, write("r.csv", example("resources"))});
  ASSERT_EQ(clean.status, 0);

  struct stopcase {
    const char* name;
    std::string resources;
    std::string where;  // what follows the path in the warning
  } cases[] = {
      // Windows line ends: the carriage return after a quoted field ends the
      // data, and the rows below it are lost.
      {"quoted field, then a carriage return",
       replacedall(example("resources") + "\"note\"\nmore,1\n", "\n", "\r\n"),
       ":3:7: warning: reading stopped at a carriage return"},
      {"a quote inside a bare field", example("resources") + "see \"the\" notes\n",
       ":3:5: warning: reading stopped at a double quote"},
      {"a blank after a quoted field", example("resources") + "\"a\" ,b\n",
       ":3:4: warning: reading stopped at a blank"},
  };
  for (const stopcase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string r = write("r.csv", c.resources);
    run got = runostrel({techniques, targets, r});
    EXPECT_EQ(got.status, clean.status);
    EXPECT_EQ(got.out, clean.out);
    EXPECT_EQ(got.err.rfind("ostrel: " + r + c.where, 0), 0u) << got.err;
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << got.err;
  }
}

}  // namespace

namespace {

// A model whose first product has a target but no maker cannot find initial
// multipliers: the search gives up after 10000 x T attempts.  With 300
// techniques that is three million attempts, which must still end in
// seconds, with the count the full search would reach.
TEST_F(Hostile, HopelessInitialSearchEndsQuickly) {
#ifdef OSTREL_SANITIZED
  const int t = 60, k = 30;
#else
  const int t = 300, k = 150;
#endif
  std::string techniques = "c";
  for (int i = 0; i < t; ++i) techniques += ",t" + std::to_string(i);
  for (int half = 0; half < 2; ++half) {
    for (int j = 0; j < k; ++j) {
      techniques += "\np" + std::to_string(j);
      // Technique i makes product 1 + i mod (k - 1): product 0 has no maker.
      for (int i = 0; i < t; ++i) techniques += half == 1 && j == 1 + i % (k - 1) ? ",1" : ",0";
    }
  }
  std::string names, targets = "\ng", stocks = "\nr";
  for (int j = 0; j < k; ++j) {
    names += ",p" + std::to_string(j);
    targets += j == 0 ? ",1" : ",0";
    stocks += ",5";
  }
  run r = runostrel({write("t.csv", techniques + "\n"), write("g.csv", "g" + names + targets + "\n"),
                     write("r.csv", "r" + names + stocks + "\n")},
                    120);
  char line[96];
  std::snprintf(line, sizeof line, "after %12d trys could not find initial resolving multipliers\n",
                10000 * t + 1);
  EXPECT_EQ(r.status, 231);
  EXPECT_EQ(r.out, line);
  std::printf("[ hostile  ] %-12s %8zu bytes  %6.2f s  %8ld KiB peak\n", "hopeless", techniques.size() + 1,
              r.seconds, r.maxrsskib);
}

}  // namespace
