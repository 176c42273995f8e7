// Warnings about the names of products and techniques: headers that read as
// numbers because they begin with a digit, and names that the report would
// write alike.  Standard output and the status never depend on them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/modelfiles.h"
#include "tests/processrunner.h"

namespace {

using ostreltest::processresult;
using ostreltest::runprocess;
using ostreltest::tempdir;

using ostreltest::expectederr;
using ostreltest::model;
using ostreltest::runmodel;

// Line `n` (from 1) of `text`, without its line end.
std::string lineof(const std::string& text, int n) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < n && std::getline(in, line);) ++i;
  return line;
}

std::string numbername(const std::string& name, const std::string& number) {
  return "warning: the name '" + name + "' reads as the number " + number +
         " (a field that starts with a digit is a number); quote it to keep it a name: \"" +
         name + "\"";
}

// Products bread, b and labour; three techniques make them from labour.  The
// technique table has Windows line ends.  Headers that begin with a digit
// but read back otherwise are warned of in every table, row or column, the
// plain decimal ones (1.5, 007) too; 7 and a corner cell are not.
const model kWritten = {
    "0,1111A0,1.5,7th\r\n01_bread,0,0,0\r\nb,0,0,0\r\nlabour,1,2,1\r\n"
    "01_bread,1,0,0\r\nb,0,1,1\r\nlabour,0,0,0\r\n",
    "targets,01_bread,b,labour\ntarget,1,1,0\n",
    "stocks,01_bread,b,labour\n007,0,0,100\n",
};

TEST(Names, HeadersThatReadAsNumbersAreNamedWithTheNumberAndTheQuotedForm) {
  // The same model written as the program reads it: no warning there.
  const model asread = {
      "0,1111,1.500000,7\r\n1,0,0,0\r\nb,0,0,0\r\nlabour,1,2,1\r\n"
      "1,1,0,0\r\nb,0,1,1\r\nlabour,0,0,0\r\n",
      "targets,1,b,labour\ntarget,1,1,0\n",
      "stocks,1,b,labour\n7,0,0,100\n",
  };
  tempdir dir;
  processresult want = runmodel(dir, asread);
  ASSERT_EQ(want.status, 0) << want.out;
  ASSERT_EQ(want.err, "");
  processresult got = runmodel(dir, kWritten);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(lineof(got.out, 2), ",1111,1.500000,7");
  EXPECT_EQ(lineof(got.out, 5), ",1,b,labour");
  EXPECT_EQ(got.err,
            expectederr(dir, {
                "T:1:3: " + numbername("1111A0", "1111"),
                "T:1:10: " + numbername("1.5", "1.500000"),
                // Quoted, a field that ends a Windows line must hold the
                // carriage return, or the data would end after the quote.
                "T:1:14: " + numbername("7th", "7") +
                    ", the carriage return that ends its line inside the quotes (after a closing "
                    "quote it would end the data)",
                "T:2:1: " + numbername("01_bread", "1"),
                "T:5:1: " + numbername("01_bread", "1"),
                "G:1:9: " + numbername("01_bread", "1"),
                "R:1:8: " + numbername("01_bread", "1"),
                "R:2:1: " + numbername("007", "7"),
            }));
}

TEST(Names, QuotingAsTheWarningSaysKeepsTheName) {
  model quoted = {
      "0,\"1111A0\",\"1.5\",\"7th\r\"\n\"01_bread\",0,0,0\r\nb,0,0,0\r\nlabour,1,2,1\r\n"
      "\"01_bread\",1,0,0\r\nb,0,1,1\r\nlabour,0,0,0\r\n",
      "targets,\"01_bread\",b,labour\ntarget,1,1,0\n",
      "stocks,\"01_bread\",b,labour\n\"007\",0,0,100\n",
  };
  tempdir dir;
  processresult bare = runmodel(dir, kWritten);
  processresult got = runmodel(dir, quoted);
  EXPECT_EQ(got.err, "");
  ASSERT_EQ(got.status, bare.status);
  EXPECT_EQ(lineof(got.out, 2), ",1111A0,1.5,7th\r");
  EXPECT_EQ(lineof(got.out, 5), ",01_bread,b,labour");
  // Only the names differ: the plan is the same.
  EXPECT_EQ(lineof(got.out, 3), lineof(bare.out, 3));
  EXPECT_EQ(lineof(got.out, 6), lineof(bare.out, 6));
}

TEST(Names, AtMostTenNamesThatReadAsNumbers) {
  // Twelve techniques named 01_m to 12_m; a name that reads back as written
  // (99) is no misread name.
  std::string header = "t", zeros, ones;
  for (int t = 1; t <= 12; ++t) {
    header += t < 10 ? ",0" : ",";
    header += std::to_string(t) + "_m";
  }
  header += ",99";
  for (int t = 1; t <= 13; ++t) {
    zeros += ",0";
    ones += ",1";
  }
  const model written = {
      header + "\na" + zeros + "\nlabour" + ones + "\na" + ones + "\nlabour" + zeros + "\n",
      "targets,a,labour\ntarget,1,0\n",
      "stocks,a,labour\nstock,0,100\n",
  };
  tempdir dir;
  processresult got = runmodel(dir, written);
  ASSERT_EQ(got.status, 0) << got.out;
  std::vector<std::string> lines;
  for (int t = 1; t <= 10; ++t) {
    const std::string name = std::string(t < 10 ? "0" : "") + std::to_string(t) + "_m";
    lines.push_back(std::string("T:1:") + std::to_string(3 + 5 * (t - 1)) + ": " +
                    numbername(name, std::to_string(t)));
  }
  lines.push_back("warning: 2 more names read as numbers not shown");
  EXPECT_EQ(got.err, expectederr(dir, lines));
}

TEST(Names, ProductsOrTechniquesThatShareANameAreNamed) {
  // Products 01_grain and 1 are both 1 in the report; techniques m, m, n, m
  // and two without a name, which share nothing.  The output half's names
  // are not products' names and may repeat them.
  const model shared = {
      "t,m,m,n,m,,\n01_grain,0,0,0,0,0,0\n1,0,0,0,0,0,0\nlabour,1,1,1,1,1,1\n"
      "01_grain,1,0,0,0,0,0\n1,0,1,1,1,1,1\nlabour,0,0,0,0,0,0\n",
      "targets,1,1,labour\ntarget,1,1,0\n",
      "stocks,1,1,labour\nstock,0,0,100\n",
  };
  tempdir dir;
  processresult got = runmodel(dir, shared);
  ASSERT_EQ(got.status, 0) << got.out;
  EXPECT_EQ(got.err,
            expectederr(dir, {
                "T:2:1: " + numbername("01_grain", "1"),
                "T:5:1: " + numbername("01_grain", "1"),
                "T: warning: products 1 and 2 are both named '1'; the report cannot tell them "
                "apart",
                "T:1: warning: techniques 1 and 2 are both named 'm' (and 1 more technique "
                "repeats an earlier name); the report cannot tell them apart",
            }));
}

}  // namespace
