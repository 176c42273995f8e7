// Warnings a planner can act on, on standard error: numbers that read as
// text, names that disagree between the tables, and the products a failed
// initial search starved.  Each model is run beside the model as the program
// actually reads it: standard output and the status must be the same.
#include <gtest/gtest.h>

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

// Products a, b and labour; ma makes a, mb makes b, both from labour.
TEST(Diagnostics, NumbersThatReadAsTextAreNamedWithWhatToWrite) {
  const model written = {
      "t,ma,mb\na,0,0\nb,-1,0\nlabour,1,2\na,1,0\nb,0,1\nlabour,0,0\n",
      "targets,a,b,labour\ntarget,1,\" 2\",-5\n",
      "stocks,a,b,labour\nstock,.5,\"12\",100\n",
  };
  const model asread = {
      "t,ma,mb\na,0,0\nb,0,0\nlabour,1,2\na,1,0\nb,0,1\nlabour,0,0\n",
      "targets,a,b,labour\ntarget,1,0,0\n",
      "stocks,a,b,labour\nstock,0,0,100\n",
  };
  tempdir dir;
  processresult want = runmodel(dir, asread);
  ASSERT_EQ(want.err, "");
  processresult got = runmodel(dir, written);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  const std::string leading = " is text and reads as 0 (only a leading digit makes a number)";
  const std::string quoted = " is text and reads as 0 (a quoted field is always text)";
  EXPECT_EQ(got.err,
            expectederr(dir, {
                "T:3:3: warning: '-1'" + leading + "; negative numbers cannot be written",
                "G:2:10: warning: '\" 2\"'" + quoted + "; write 2",
                "G:2:15: warning: '-5'" + leading + "; negative numbers cannot be written",
                "R:2:7: warning: '.5'" + leading + "; write 0.5",
                "R:2:10: warning: '\"12\"'" + quoted + "; write 12",
            }));
}

TEST(Diagnostics, AtMostTenLinesOfAKind) {
  // Twelve misread numbers in the technique table and one in the stocks.
  const model written = {
      "t,m1,m2\na,.5,.5\nb,.5,.5\nc,.5,.5\na,.5,.5\nb,.5,.5\nc,.5,.5\n",
      "targets,a,b,c\ntarget,1,1,1\n",
      "stocks,a,b,c\nstock,1,+1,1\n",
  };
  const model asread = {
      "t,m1,m2\na,0,0\nb,0,0\nc,0,0\na,0,0\nb,0,0\nc,0,0\n",
      "targets,a,b,c\ntarget,1,1,1\n",
      "stocks,a,b,c\nstock,1,0,1\n",
  };
  tempdir dir;
  processresult want = runmodel(dir, asread);
  processresult got = runmodel(dir, written);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  std::vector<std::string> lines;
  for (int row = 2; row <= 6; ++row) {
    for (int column : {3, 6}) {
      if (lines.size() == 10) break;
      lines.push_back("T:" + std::to_string(row) + ":" + std::to_string(column) +
                      ": warning: '.5' is text and reads as 0 (only a leading digit makes a "
                      "number); write 0.5");
    }
  }
  lines.push_back("warning: 3 more numbers read as text not shown");
  EXPECT_EQ(got.err, expectederr(dir, lines));
}

TEST(Diagnostics, NamesThatDisagreeWithTheProductsAreNamed) {
  // Windows line ends in the targets: the carriage return on the last
  // header is no difference.
  const model agreeing = {
      "t,ma,mb\na,0,0\nb,0,0\nlabour,1,2\na,1,0\nb,0,1\nlabour,0,0\n",
      "targets,a,b,labour\r\ntarget,1,1,0\r\n",
      "stocks,a,,labour\nstock,0,0,100\n",  // an empty name disagrees with nothing
  };
  model disagreeing = agreeing;
  disagreeing.techniques += "spare,9,9\n";  // an odd last row, not used
  disagreeing.targets = "targets,b,a,labour\ntarget,1,1,0\n";
  disagreeing.resources = "stocks,a,b,work\nstock,0,0,100\n";
  tempdir dir;
  processresult want = runmodel(dir, agreeing);
  ASSERT_EQ(want.status, 0) << want.out;
  EXPECT_EQ(want.err, "");
  processresult got = runmodel(dir, disagreeing);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  const std::string t = (dir.path() / "T.csv").string();
  EXPECT_EQ(got.err,
            expectederr(dir, {
                "G:1: warning: target 1 is headed 'b', but product 1 of " + t +
                    " is 'a'; targets are taken by position, not by name",
                "R:1: warning: stock 3 is headed 'work', but product 3 of " + t +
                    " is 'labour'; stocks are taken by position, not by name",
                "T: warning: the technique table has 7 data rows, an odd number: its last "
                "row, 'spare', is ignored",
            }));
}

TEST(Diagnostics, FailedInitialSearchNamesTheStarvedProductsAndWhy) {
  // bread: its only technique needs flour, which has no stock.  straw: the
  // farm makes it but is counted under grain, made after it.  steel: nothing
  // makes it.  flour and grain have no target, so they are not named.
  const model m = {
      "t,bakery,mill,farm\n"
      "bread,0,0,0\nflour,1,0,0\nstraw,0,0,0\ngrain,0,1,0\nsteel,0,0,0\nlabour,1,1,1\n"
      "bread,1,0,0\nflour,0,1,0\nstraw,0,0,1\ngrain,0,0,1\nsteel,0,0,0\nlabour,0,0,0\n",
      "targets,bread,flour,straw,grain,steel,labour\ntarget,1,0,1,0,1,0\n",
      "stocks,bread,flour,straw,grain,steel,labour\nstock,0,0,0,0,0,100\n",
  };
  tempdir dir;
  processresult got = runmodel(dir, m);
  EXPECT_EQ(got.status, 231);
  EXPECT_EQ(got.out, "after        30001 trys could not find initial resolving multipliers\n");
  const std::string starved = " has a target but got no output: ";
  EXPECT_EQ(got.err,
            expectederr(dir, {
                "warning: 'bread' (product 1)" + starved +
                    "every technique that makes it needs a product with no stock, and stocks "
                    "are the only source of inputs ('bakery' needs 'flour')",
                "warning: 'straw' (product 3)" + starved +
                    "no technique makes it as its last product in table order, the one a "
                    "technique is counted under ('farm' makes it but counts under 'grain')",
                "warning: 'steel' (product 5)" + starved + "no technique makes it",
            }));
}

}  // namespace
