// The program on long tables (--tables=long), writing a model as long tables
// (--write-tables), and the warnings that point from wide tables to long.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::readwhole;
using ostreltest::runprocess;
using ostreltest::tempdir;

// Runs the built program as a child process on small tables and holds its exit status, standard
// output and standard error to exact text. A test writes its tables into a tempdir, passes the
// returned paths in the order techniques, targets, stocks, with options ahead of them, and
// inspects the processresult. The long tables that follow are shared constants: read with
// --tables=long they must plan, and read without it they must draw warnings. The example folder
// serves only the last check, as wide tables that draw no such warning.
const std::string kExamples = std::string(OSTREL_SOURCE_DIR) + "/examples/";

// One row per technique and product, an empty cell where nothing is used or made. The bread's name
// holds a comma, so CSV needs it quoted here.
const char kTechniques[] =
    "technique,product,uses,makes\n"
    "b\xC3\xA4kerei,flour,0.8,\n"
    "b\xC3\xA4kerei,\"br\xC3\xB6t, wei\xC3\x9F\",,1\n"
    "mill \xE2\x80\x94 \xE6\xB0\xB4,flour,,2\n"
    "mill \xE2\x80\x94 \xE6\xB0\xB4,grain,1,\n";
const char kTargets[] = "product,target\n\"br\xC3\xB6t, wei\xC3\x9F\",10\n";
// Every product the techniques name has a row here, even at 0. The report's columns are expected
// in this order, although flour comes first in kTechniques.
const char kStocks[] = "product,stock\n\"br\xC3\xB6t, wei\xC3\x9F\",0\nflour,8\ngrain,100\n";

TEST(ProgramLongTables, NamesComeOutAsTheirBytes) {
  tempdir dir;
  processresult r = runprocess(OSTREL_BINARY, {"--tables=long", dir.write("t.csv", kTechniques),
                                               dir.write("g.csv", kTargets),
                                               dir.write("s.csv", kStocks)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The search starts at 12 to pass the "\n," at index 11, right after "intensities". The next one
  // opens the row of values, so the substring is the title and the whole header row.
  EXPECT_EQ(r.out.substr(0, r.out.find("\n,", 12)), "intensities\n,b\xC3\xA4kerei,mill \xE2\x80\x94 \xE6\xB0\xB4");
  EXPECT_NE(r.out.find("odvs\n,br\xC3\xB6t, wei\xC3\x9F,flour,grain\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
}

// 4000 techniques, each making its own product from one shared stock: a
// few thousand rows as long tables, 32 million cells as a dense table.
TEST(ProgramLongTables, PlansAModelByItsEntries) {
  // Dense, this would be 4000 techniques by 4001 products (labour included) by 2, for uses and
  // makes: about 32 million cells.
  const int n = 4000;
  std::string techniques = "technique,product,uses,makes\n", targets = "product,target\n",
              stocks = "product,stock\n";
  for (int k = 0; k < n; ++k) {
    const std::string t = "t" + std::to_string(k), p = "p" + std::to_string(k);
    techniques += t + "," + p + ",,1\n" + t + ",labour,1,\n";
    targets += p + ",1\n";
    // The zero row is needed: a product missing from the stock file makes the model invalid.
    stocks += p + ",0\n";
  }
  // One unit of labour per technique, just enough for every target of 1 to be met once.
  stocks += "labour," + std::to_string(n) + "\n";
  tempdir dir;
  processresult r = runprocess(OSTREL_BINARY, {"--tables=long", "--optimiser=simplex",
                                               dir.write("t.csv", techniques),
                                               dir.write("g.csv", targets),
                                               dir.write("s.csv", stocks)});
  ASSERT_EQ(r.status, 0) << r.out.substr(0, 400) << r.err;
  // Every technique runs at 1, using all the labour.
  const size_t values = r.out.find('\n', r.out.find('\n') + 1) + 1;
  EXPECT_EQ(r.out.substr(0, 25), "intensities\n,t0,t1,t2,t3,");
  // Each cell is a comma and a number 12 wide, so 26 characters cover the first two techniques.
  EXPECT_EQ(r.out.substr(values, 26), ",     1.00000,     1.00000");
}

TEST(ProgramLongTables, FailuresNameFileAndLine) {
  struct failure {
    const char* name;
    std::string techniques, targets, stocks;
    std::vector<std::string> options;
    int status;
    std::string out;  // with "DIR/" for the folder of the tables
  };
  const std::string head = "technique,product,uses,makes\n";
  const failure failures[] = {
      {"unknown product", head + "a,rye,1,1\n", kTargets, kStocks, {}, 3,
       "invalid model: DIR/t.csv:2: product 'rye' is not in the stock file DIR/s.csv\n"},
      {"negative", kTechniques, kTargets, "product,stock\nflour,-8\n", {}, 3,
       "invalid model: DIR/s.csv:2: the stock amount '-8' is negative\n"},
      {"unparseable", head + "a,flour,1,\"2\n", kTargets, kStocks, {}, 2,
       "error opening or parsing file DIR/t.csv: line 2: a quoted field is not closed\n"},
      {"as JSON", head + "a,flour,one,1\n", kTargets, kStocks, {"--format=json"}, 2,
       "{\"status\": 2, \"error\": \"error opening or parsing file DIR/t.csv: line 2: the uses "
       "amount 'one' is not a decimal number\"}\n"},
  };
  for (const failure& f : failures) {
    tempdir dir;
    std::vector<std::string> args{"--tables=long"};
    // Options must precede the paths, since after the first path nothing is read as an option.
    args.insert(args.end(), f.options.begin(), f.options.end());
    for (const auto& [name, bytes] : {std::pair{"t.csv", f.techniques}, {"g.csv", f.targets},
                                      {"s.csv", f.stocks}}) {
      args.push_back(dir.write(name, bytes));
    }
    processresult r = runprocess(OSTREL_BINARY, args);
    std::string want = f.out;
    // Replaces every "DIR", as the unknown product message names two files. The search restarts
    // from the beginning each time, so the folder's own path must not contain "DIR".
    for (size_t at; (at = want.find("DIR")) != std::string::npos;) {
      want.replace(at, 3, dir.path().string());
    }
    EXPECT_EQ(r.status, f.status) << f.name;
    EXPECT_EQ(r.out, want) << f.name;
  }
  processresult r = runprocess(OSTREL_BINARY, {"--tables=tall", "t", "g", "s"});
  EXPECT_EQ(r.status, 2);
  // Status 2 is also what an unreadable file gives, so this message is what shows that the option
  // was refused.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "ostrel: option '--tables' takes wide or long, not 'tall'");
}

TEST(ProgramLongTables, WritingDeclinesAModelNotKeyedByName) {
  struct model {
    const char* name;
    std::string techniques, targets, resources;
    std::string why;
  };
  // These are wide tables, where each product has a row for use and, in the second half, one for
  // output. Four rows named x are therefore two products sharing a name, and two rows are one
  // product.
  const model models[] = {
      {"shared product name", ",t\nx,1\nx,0\nx,1\nx,0\n", ",a,b\ntarget,1,1\n", ",a,b\nstock,1,1\n",
       "products 1 and 2 share the name 'x'"},
      {"empty technique name", ",t,\"\"\nx,1,1\nx,1,1\n", ",a\ntarget,1\n", ",a\nstock,1\n",
       "technique 2 has an empty name"},
      {"stocks not one per product", ",t\nx,1\nx,1\n", ",a\ntarget,1\n", ",a,b\nstock,1,1\n",
       "the target table gives 1 values and the resource table 2 for 1 products; long tables "
       "give every product one of each"},
  };
  for (const model& m : models) {
    tempdir dir;
    // Only the path is formed here, and the folder is not created, so the check at the end can
    // tell whether the program made it.
    const std::string out = (dir.path() / "long").string();
    processresult r = runprocess(OSTREL_BINARY, {"--write-tables=" + out,
                                                 dir.write("t.csv", m.techniques),
                                                 dir.write("g.csv", m.targets),
                                                 dir.write("r.csv", m.resources)});
    EXPECT_EQ(r.status, 5) << m.name;
    EXPECT_EQ(r.out, "") << m.name;
    // Searched for, not compared whole, which leaves room for other warnings on standard error.
    EXPECT_NE(r.err.find("ostrel: cannot write long tables: " + m.why + "\n"), std::string::npos)
        << m.name << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << m.name;
  }
}

TEST(ProgramLongTables, WideTablesPointToTheLongOnes) {
  tempdir dir;
  // Long tables passed without the option: each header row is named.
  processresult r = runprocess(OSTREL_BINARY, {dir.write("t.csv", kTechniques),
                                               dir.write("g.csv", kTargets),
                                               dir.write("s.csv", kStocks)});
  for (const char* header : {"technique,product,uses,makes", "product,target", "product,stock"}) {
    EXPECT_NE(r.err.find(std::string("(") + header + "); the program reads long tables with "
                                                     "--tables=long\n"),
              std::string::npos)
        << header << "\n" << r.err;
  }
  // A wide table with a UTF-8 name.
  r = runprocess(OSTREL_BINARY, {dir.write("w.csv", ",t\nbr\xC3\xB6t,1\nbr\xC3\xB6t,2\n"),
                                 dir.write("wg.csv", ",a\ntarget,1\n"), dir.write("wr.csv", ",a\nstock,1\n")});
  EXPECT_EQ(r.status, 0);
  // Each byte of the name is shown as a character of its own and encoded again: C3 becomes C3 83
  // and B6 becomes C2 B6.
  EXPECT_NE(r.err.find("product 1's name 'br\xC3\x83\xC2\xB6t' holds UTF-8"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("long tables (--tables=long) keep a name's bytes"), std::string::npos);
  // The example's own tables say neither.
  r = runprocess(OSTREL_BINARY, {kExamples + "techniques.csv", kExamples + "targets.csv",
                                 kExamples + "resources.csv"});
  // Both warnings contain this option's text, so one search rules out both.
  EXPECT_EQ(r.err.find("--tables=long"), std::string::npos) << r.err;
}

}  // namespace
