// Header cells that are numbers because they begin with a digit, though
// written as names: which the tree keeps, where they are and what they read
// as, whatever form the tree takes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

// The quoted line feed makes the second row begin on line 3.  Misread: the
// column headers 1.5 (a plain decimal), 12abc and 0x10, the row headers
// 01_x and 5e1 (with a Windows line end, alone in its row).  Not misread:
// the corner 007, the headers 2 and 3, and any body cell (007, 1.5).
const char kTable[] =
    "007,1.5,\"a\nb\",12abc,2,0x10\n"
    "01_x,007,1.5,0,0,0\n"
    "3,1,2,3,4,5\n"
    "5e1\r\n";

struct want {
  uint32_t line, column;
  const char* text;
  float value;
};
const want kWants[] = {
    {1, 5, "1.5", 1.5f}, {2, 4, "12abc", 12.0f}, {2, 12, "0x10", 16.0f},
    {3, 1, "01_x", 1.0f}, {5, 1, "5e1\r", 50.0f},
};

void expectnames(const csvtree& tree) {
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.misreadnamecount(), 5);
  const std::vector<misreadname>& names = tree.misreadnames();
  ASSERT_EQ(names.size(), std::size(kWants));
  for (size_t k = 0; k < names.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(names[k].line, kWants[k].line);
    EXPECT_EQ(names[k].column, kWants[k].column);
    EXPECT_EQ(names[k].text, kWants[k].text);
    EXPECT_EQ(names[k].value, kWants[k].value);
  }
}

TEST(MisreadName, TreeKeepsHeaderPlacesInEveryForm) {
  {
    SCOPED_TRACE("whole");
    csvtree tree = parsecsvbytes(kTable, "t.csv");
    expectnames(tree);
    // Only the body goes: the names stay.
    dropbody(tree);
    expectnames(tree);
  }
  {
    SCOPED_TRACE("body apart");
    csvtree tree = parsecsvbytes(kTable, "t.csv", treeform::columns);
    expectnames(tree);
  }
}

TEST(MisreadName, OnlySomeAreKeptAndAllCounted) {
  std::string text = "c,1x\n";
  const int rows = static_cast<int>(kMisreadNamesKept) + 3;
  for (int i = 0; i < rows; ++i) text += std::string("0") + std::to_string(i + 1) + ",1\n";
  csvtree tree = parsecsvbytes(text);
  EXPECT_EQ(tree.misreadnamecount(), 1 + rows);
  ASSERT_EQ(tree.misreadnames().size(), kMisreadNamesKept);
  const misreadname& last = tree.misreadnames().back();
  EXPECT_EQ(last.line, static_cast<uint32_t>(kMisreadNamesKept));
  EXPECT_EQ(last.text, std::string("0") + std::to_string(kMisreadNamesKept - 1));
  EXPECT_EQ(last.value, static_cast<float>(kMisreadNamesKept - 1));
}

}  // namespace
}  // namespace ostrel
