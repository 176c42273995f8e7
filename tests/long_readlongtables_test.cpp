// The long tables' reader: its grammar, the model it gives and every way a
// file can fail, on small tables held in memory and on files and pipes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "csvfilereader/numberconversion.h"
#include "longtables/longtables.h"
#include "longtables/readamount.h"

namespace ostrel {
namespace {

// Row order in the stock file sets the product numbers the tests expect: bread is 0, flour 1 and
// labour 2.
const char kStocks[] = "product,stock\nbread,0\nflour,20\nlabour,1000\n";
const char kTargets[] = "product,target\nbread,100\n";

using pairs = std::vector<std::pair<int32_t, float>>;

// Technique t's outputs (or inputs) as (product, amount) pairs; t from 1.
// Inputs are given as read, not negated as the model stores them.
pairs entries(const ostrel::modelside& side, size_t t, float sign) {
  pairs out;
  // Technique t owns the half-open range from start[t] to start[t + 1], so start needs one entry
  // more than the last technique's number. Equal ends give an empty list.
  for (int64_t k = side.start[t]; k < side.start[t + 1]; ++k) {
    // With sign -1 a stored input of -0.5 comes back as the 0.5 written in the table.
    out.emplace_back(side.product[k], sign * side.amount[k]);
  }
  return out;
}
pairs outputs(const longmodel& m, size_t t) { return entries(ostrel::outputsof(m.amounts), t, 1.0f); }
pairs inputs(const longmodel& m, size_t t) { return entries(ostrel::inputsof(m.amounts), t, -1.0f); }

TEST(LongTables, ReadsAModel) {
  // Rows of a technique apart and out of product order; a technique that
  // only declares itself; an empty amount.
  const longmodel m = readlongbytes(
      "technique,product,uses,makes\n"
      "bakery,labour,0.5,\n"
      "mill,flour,,2\n"
      "bakery,bread,0,1\n"
      "idle,bread,0,0\n"
      "bakery,flour,0.8,0\n",
      kTargets, kStocks);
  // Techniques stand in the order of their first rows, so bakery comes first although its rows are
  // split by mill's. Names are indexed from 0, while the amounts count techniques from 1.
  EXPECT_EQ(m.techniques, (std::vector<std::string>{"bakery", "mill", "idle"}));
  EXPECT_EQ(m.products, (std::vector<std::string>{"bread", "flour", "labour"}));
  // The target file names bread alone; a product without a target row gets 0.
  EXPECT_EQ(m.targets, (std::vector<float>{100.0f, 0.0f, 0.0f}));
  EXPECT_EQ(m.stocks, (std::vector<float>{0.0f, 20.0f, 1000.0f}));
  // Three techniques give five starts: an unused place 0, techniques 1 to 3, and the end of
  // technique 3.
  EXPECT_EQ(m.amounts.outputstart.size(), 5u);
  EXPECT_EQ(m.amounts.outputstart[0], 0);
  EXPECT_EQ(outputs(m, 1), (pairs{{0, 1.0f}}));
  // Entries are sorted by product number: labour (2) is read before flour (1) but listed after it.
  // Bread's uses amount of 0 leaves no entry here.
  EXPECT_EQ(inputs(m, 1), (pairs{{1, 0.8f}, {2, 0.5f}}));
  EXPECT_EQ(outputs(m, 2), (pairs{{1, 2.0f}}));
  EXPECT_EQ(inputs(m, 2), pairs{});
  // A row with two zero amounts still declares its technique, which keeps its number 3 and has two
  // empty ranges.
  EXPECT_EQ(outputs(m, 3), pairs{});
  EXPECT_EQ(inputs(m, 3), pairs{});
}

TEST(LongTables, FieldsAsRfc4180) {
  // A byte-order mark, CRLF line ends, columns in another order, quoted
  // names with commas, quotes and a line end, UTF-8 kept as its bytes, an
  // empty line passed over.
  const std::string stocks =
      "\xEF\xBB\xBFProduct,Stock\r\n\"a, \"\"b\"\"\",1\r\n\r\n\"two\nlines\",2\r\nk\xC3\xA4se,3";
  // The header alone tells which column is which: here makes and uses come before the names. The
  // last stock row ends at the end of the text without a line end, and must still count as a row.
  const longmodel m = readlongbytes(
      "makes,uses,technique,product\r\n1,,\"t\xC3\xA9\",\"two\nlines\"\r\n,2,\"t\xC3\xA9\",\"a, \"\"b\"\"\"\r\n",
      "product,target\n\"k\xC3\xA4se\",7\n", stocks);
  // Doubled quotes inside a quoted field stand for one quote, and the comma and the line end there
  // belong to the name. The names must match across tables by their bytes after this unquoting.
  EXPECT_EQ(m.products, (std::vector<std::string>{"a, \"b\"", "two\nlines", "k\xC3\xA4se"}));
  EXPECT_EQ(m.techniques, (std::vector<std::string>{"t\xC3\xA9"}));
  EXPECT_EQ(m.stocks, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(m.targets, (std::vector<float>{0.0f, 0.0f, 7.0f}));
  EXPECT_EQ(outputs(m, 1), (pairs{{1, 1.0f}}));
  EXPECT_EQ(inputs(m, 1), (pairs{{0, 2.0f}}));
}

TEST(LongTables, AmountsAsTheWideReaderConvertsThem) {
  // The two characters "0." and 78 zeros fill 80 bytes, which leaves the final 1 as byte 81.
  const std::string long80 = "0." + std::string(78, '0') + "1";  // 81 bytes: its 1 is past 80
  const std::string cases[] = {"0", "12", "2.5e3", "1.", "0.1", "3.4028234e38", "1e-45",
                               "1E+2", "007", "123456789", long80};
  for (const std::string& text : cases) {
    // Starts at a value that no case here gives, so a reader that returned ok without storing an
    // amount would fail the comparison.
    float value = -1.0f;
    ASSERT_EQ(readamount(text, value), amountread::ok) << text;
    // The wide conversion is given at most 80 bytes, so for long80 it sees zeros alone and the
    // expected amount is 0.
    const float wide = convertnumber(text.data(), std::min<size_t>(text.size(), 80));
    // Compares bits and not values, since == would take 0 and -0 for equal.
    EXPECT_EQ(std::memcmp(&value, &wide, sizeof value), 0) << text;
  }
  struct bad {
    const char* text;
    amountread why;
  };
  // The cases also settle which reason wins when two could apply: "-1e39" and "-Infinity" are
  // reported as not finite, not as negative. Spaces, a leading plus and a leading point are
  // outside the grammar.
  const bad bads[] = {
      {".5", amountread::notnumber},   {"1e", amountread::notnumber},
      {"0x10", amountread::notnumber}, {" 1", amountread::notnumber},
      {"1 ", amountread::notnumber},   {"+1", amountread::notnumber},
      {"1,5", amountread::notnumber},  {"abc", amountread::notnumber},
      {"-1", amountread::negative},    {"-2.5e-3", amountread::negative},
      {"1e39", amountread::nonfinite}, {"-1e39", amountread::nonfinite},
      {"inf", amountread::nonfinite},  {"-Infinity", amountread::nonfinite},
      {"NaN", amountread::nonfinite},
  };
  for (const bad& b : bads) {
    float value;
    EXPECT_EQ(readamount(b.text, value), b.why) << b.text;
  }
  float value = 1.0f;
  // Minus zero is not a negative amount: it is accepted and stored as plain zero. The sign bit has
  // to be looked at, because -0 == 0 holds.
  EXPECT_EQ(readamount("-0", value), amountread::ok);
  EXPECT_FALSE(std::signbit(value));
}

// The fast path gives the plain path's bits wherever it takes a text, on
// random short decimals and the edges of its condition.
TEST(LongTables, SimpleAmountsMatchThePlainConversion) {
  std::vector<std::string> texts = {"0",        "1.",        "9999999",   "99999999", "0.0000001",
                                    "1234.567", "0.1234567", "16777217",  "1.0000000001",
                                    "0.00000000001", "3.4028235", "000000.1",
                                    // Awkward for a conversion, whichever path takes them:
                                    // long digit strings, the float range's ends, subnormals
                                    // and halfway cases.
                                    "16777216", "1677721.5", "8388608.5", "0.33333333333333333",
                                    "3.4028235e38", "3.40282357e38", "1.17549435e-38",
                                    "1.4e-45", "7e-46", "0.0000000000000000000000000000000000000000000014",
                                    "9.999999", "0.9999999", "2.0000001", "1.00000006"};
  // A fixed seed gives the same texts on each run, so a failure can be repeated. The unsigned
  // product wraps modulo 2 to the 64th, as the generator needs.
  uint64_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    const int digits = 1 + static_cast<int>((x >> 33) % 9);
    // The point's place runs from 0 to digits + 1, and the loop writes a point only strictly
    // between two digits. With 3 digits, places 1 and 2 give forms like 1.23 and 12.3, while 0, 3
    // and 4 give a whole number.
    const int point = static_cast<int>((x >> 40) % (digits + 2));
    std::string t;
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) t += '.';
      t += static_cast<char>('0' + (x >> (d * 3 + 2)) % 10);
    }
    texts.push_back(t);
  }
  int taken = 0;
  for (const std::string& t : texts) {
    float fast = -1.0f;
    // The fast path may decline a text, which is no failure; the comparison covers the texts it
    // takes.
    if (!readsimpleamount(t, fast)) continue;
    ++taken;
    const float plain = convertnumber(t.data(), t.size());
    ASSERT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << t;
  }
  // Without this floor the test would pass even if the fast path declined everything. It asks that
  // more than half as many texts as the 200000 drawn are taken.
  EXPECT_GT(taken, 100000);
}

TEST(LongTables, Failures) {
  const std::string head = "technique,product,uses,makes\n";
  struct failure {
    const char* name;
    std::string techniques, targets, stocks;
    longtableerror::kind why;
    const char* line;  // the whole line the program prints
  };
  using k = longtableerror::kind;
  std::string manyrows;  // more rows than the reader holds back
  for (int t = 0; t < 100; ++t) manyrows.append("t").append(std::to_string(t)).append(",bread,0,1\n");
  const failure failures[] = {
      {"unknown product", head + "a,bread,0,1\na,rye,1,0\n", kTargets, kStocks, k::invalid,
       "invalid model: T:3: product 'rye' is not in the stock file S"},
      {"pair twice", head + "a,bread,0,1\nb,flour,1,0\na,bread,2,0\na,bread,3,0\n", kTargets,
       kStocks, k::invalid,
       "invalid model: T:4: technique 'a' lists product 'bread' twice (also on line 2)"},
      {"stock twice", head, kTargets, "product,stock\nx,1\ny,2\nx,3\n", k::invalid,
       "invalid model: S:4: product 'x' is listed twice (also on line 2)"},
      {"target twice", head, "product,target\nbread,1\nbread,2\n", kStocks, k::invalid,
       "invalid model: G:3: product 'bread' is listed twice (also on line 2)"},
      {"target unknown", head, "product,target\nrye,1\n", kStocks, k::invalid,
       "invalid model: G:2: product 'rye' is not in the stock file S"},
      {"negative", head + "a,bread,-1,0\n", kTargets, kStocks, k::invalid,
       "invalid model: T:2: the uses amount '-1' is negative"},
      {"not finite", head, kTargets, "product,stock\nx,1e40\n", k::invalid,
       "invalid model: S:2: the stock amount '1e40' is not finite"},
      {"empty technique", head + ",bread,0,1\n", kTargets, kStocks, k::invalid,
       "invalid model: T:2: a technique with an empty name"},
      {"empty product", head, kTargets, "product,stock\n,1\n", k::invalid,
       "invalid model: S:2: a product with an empty name"},
      {"not a number", head + "a,bread,0,1kg\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: the makes amount '1kg' is not a decimal number"},
      {"fields", head + "a,bread,0\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: the row has 3 fields, not 4"},
      {"header", "technique,product,uses\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 1: the header row must name the columns "
       "technique,product,uses,makes (wide tables are read without --tables=long)"},
      {"no header", "", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: no header row; it must name the columns "
       "technique,product,uses,makes"},
      {"quote in bare field", head + "a\"b,bread,0,1\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: a quote inside a field that is not quoted"},
      {"unclosed quote", head + "\"a,bread,0,1\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: a quoted field is not closed"},
      {"after closing quote", head + "\"a\"x,bread,0,1\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: a field goes on after its closing quote"},
      {"carriage return", head + "a\rb,bread,0,1\n", kTargets, kStocks, k::unreadable,
       "error opening or parsing file T: line 2: a carriage return inside a field that is not "
       "quoted"},
      // Lines counted past empty lines and line ends inside quotes, with the
      // technique's rows apart.
      {"pair twice after empty and quoted lines",
       head + "\n\"a\nb\",bread,0,1\n\nc,flour,1,0\n\"a\nb\",bread,2,0\n", kTargets, kStocks,
       k::invalid,
       "invalid model: T:7: technique 'a\\nb' lists product 'bread' twice (also on line 3)"},
      // Names are looked up some rows after they are read: a failure of a
      // later row must not hide one of an earlier row.
      {"unknown product before a bad amount", head + "a,rye,0,1\na,bread,0,x\n", kTargets, kStocks,
       k::invalid, "invalid model: T:2: product 'rye' is not in the stock file S"},
      {"two unknown products before many rows", head + "a,rye,0,1\na,oat,0,1\n" + manyrows,
       kTargets, kStocks, k::invalid, "invalid model: T:2: product 'rye' is not in the stock file S"},
      {"stock twice before a bad row", head, kTargets, "product,stock\nx,1\nx,2\ny,\"3\n", k::invalid,
       "invalid model: S:3: product 'x' is listed twice (also on line 2)"},
      {"line after quoted line ends", head + "\"a\nb\",bread,0,1\nc,rye,0,1\n", kTargets, kStocks,
       k::invalid, "invalid model: T:4: product 'rye' is not in the stock file S"},
  };
  for (const failure& f : failures) {
    try {
      // The last three arguments are the names the messages give the tables: T for techniques, G
      // for targets, S for stocks.
      readlongbytes(f.techniques, f.targets, f.stocks, "T", "G", "S");
      // Reached only when nothing was thrown. It records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << f.name << ": no failure";
    } catch (const longtableerror& e) {
      EXPECT_EQ(e.why, f.why) << f.name;
      EXPECT_STREQ(e.what(), f.line) << f.name;
    }
  }
}

// A file in a temporary folder that is removed with it.
struct tempdir {
  std::string path;
  tempdir() {
    // mkdtemp overwrites the six X's in place, so the name must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/longtablesXXXXXX";
    path = mkdtemp(name);
  }
  ~tempdir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string write(const std::string& name, const std::string& bytes) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. Binary mode keeps the line ends as given.
    std::ofstream(path + "/" + name, std::ios::binary) << bytes;
    return path + "/" + name;
  }
};

TEST(LongTables, FilesAndPipesGiveWhatBytesGive) {
  // Longer than a block, with a quoted row across the block's end, so that
  // the reader refills in the middle of rows.
  std::string techniques = "technique,product,uses,makes\r\n";
  std::string stocks = "product,stock\n";
  for (int j = 0; j < 40000; ++j) {
    stocks += "\"p " + std::to_string(j) + "\"," + std::to_string(j % 7) + "\n";
  }
  for (int t = 0; t < 20000; ++t) {
    for (int k = 0; k < 3; ++k) {
      // The name field reads as tech, a line end, then the number in quotes. The three products of
      // a technique lie 13 apart modulo 40000, so no pair repeats: technique 0 uses products 0, 13
      // and 26 at 0.25, 1.25 and 2.25. The makes field is left empty.
      techniques += "\"tech\n\"\"" + std::to_string(t) + "\"\"\",p " +
                    std::to_string((t * 7 + k * 13) % 40000) + "," + std::to_string(k) +
                    ".25,\r\n";
    }
  }
  // The model read from memory is the reference for both the files and the pipe.
  const longmodel want = readlongbytes(techniques, "product,target\n", stocks, "T", "G", "S");
  ASSERT_EQ(want.techniques.size(), 20000u);
  tempdir dir;
  const std::string t = dir.write("t.csv", techniques);
  const std::string g = dir.write("g.csv", "product,target\n");
  const std::string s = dir.write("s.csv", stocks);
  const longmodel fromfiles = readlongtables(t, g, s);
  EXPECT_EQ(fromfiles.techniques, want.techniques);
  EXPECT_EQ(fromfiles.products, want.products);
  EXPECT_EQ(fromfiles.amounts.inputproduct, want.amounts.inputproduct);
  EXPECT_EQ(fromfiles.amounts.inputamount, want.amounts.inputamount);
  EXPECT_EQ(fromfiles.amounts.inputstart, want.amounts.inputstart);
  EXPECT_EQ(fromfiles.amounts.outputamount, want.amounts.outputamount);

  // The technique file through a pipe, written a few bytes at a time.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The writer needs its own thread: a pipe holds a limited number of bytes, so writing the whole
  // table before reading began would block for good.
  std::thread writer([&]() {
    // Pieces of 4093 bytes end at arbitrary places within rows, names and quotes.
    for (size_t at = 0; at < techniques.size(); at += 4093) {
      const size_t n = std::min<size_t>(4093, techniques.size() - at);
      if (::write(fds[1], techniques.data() + at, n) != static_cast<ssize_t>(n)) break;
    }
    // Closing the write end is what gives the reader its end of file; it also happens after a
    // failed write, so the reader is not left waiting.
    close(fds[1]);
  });
  // The /dev/fd path lets the reader open the pipe by name like a file, so fds[0] must stay open
  // until this call has opened it.
  const longmodel frompipe = readlongtables("/dev/fd/" + std::to_string(fds[0]), g, s);
  // Joining comes before the read end is closed, since a write to a pipe without readers raises
  // SIGPIPE. The thread also uses techniques and fds by reference and must end before they do.
  writer.join();
  close(fds[0]);
  EXPECT_EQ(frompipe.techniques, want.techniques);
  EXPECT_EQ(frompipe.amounts.inputstart, want.amounts.inputstart);
  EXPECT_EQ(frompipe.amounts.outputstart, want.amounts.outputstart);

  try {
    readlongtables(dir.path + "/missing.csv", g, s);
    ADD_FAILURE() << "a missing file was read";
  } catch (const longtableerror& e) {
    EXPECT_EQ(e.why, longtableerror::kind::unreadable);
    // A file that cannot be opened has no line to name, so the message stops after the path.
    EXPECT_EQ(std::string(e.what()), "error opening or parsing file " + dir.path + "/missing.csv");
  }
}

}  // namespace
}  // namespace ostrel
