// Numbers written so that the reader takes them as text: which texts are
// such numbers, and which cells of a parsed table the tree points at.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

TEST(MisreadNumber, WhichTextsAreNumbers) {
  struct testcase {
    const char* text;
    bool found;
    float value;
    bool negative;
    const char* written;
  } cases[] = {
      {".5", true, 0.5f, false, "0.5"},
      {"-5", true, -5.0f, true, "5"},
      {"-.25", true, -0.25f, true, "0.25"},
      {"+5", true, 5.0f, false, "5"},
      {" 5", true, 5.0f, false, "5"},
      {"  7.5e1 ", true, 75.0f, false, "7.5e1"},
      {"12", true, 12.0f, false, "12"},         // quoted
      {"0x10", true, 16.0f, false, "0x10"},     // quoted hex
      {".5\r", true, 0.5f, false, "0.5"},       // last field of a Windows line
      {"-0", false, 0, false, ""},              // reads as 0 anyway
      {"\"0\"", false, 0, false, ""},
      {"-", false, 0, false, ""},               // a placeholder, not a number
      {".", false, 0, false, ""},
      {"- 5", false, 0, false, ""},
      {"--5", false, 0, false, ""},
      {"12abc", false, 0, false, ""},           // a name, not a number
      {"1,000", false, 0, false, ""},
      {"-inf", false, 0, false, ""},
      {"+nan", false, 0, false, ""},
      {"", false, 0, false, ""},
  };
  for (const testcase& c : cases) {
    SCOPED_TRACE(c.text);
    misreadnumber m;
    ASSERT_EQ(findmisreadnumber(c.text, m), c.found);
    if (!c.found) continue;
    EXPECT_EQ(m.value, c.value);
    EXPECT_EQ(m.negative, c.negative);
    EXPECT_EQ(m.written, c.written);
  }
}

TEST(MisreadNumber, TreeKeepsBodyCellPlaces) {
  // Headers that look like numbers are names: only the body counts.  The
  // quoted line feed makes row 3 begin on line 4.
  csvtree tree = parsecsvbytes(
      "-1,.5,\"2\"\n"
      "-x,.5,\"a\nb\"\n"
      "\"3\",-4,+1\r\n"
      "r, 6,\"-0\",.,-\n",
      "t.csv");
  ASSERT_FALSE(tree.empty());
  EXPECT_EQ(tree.misreadnumbercount(), 4);
  struct want {
    uint32_t line, column;
    bool quoted;
    const char* text;
  } wants[] = {{2, 4, false, ".5"}, {4, 5, false, "-4"}, {4, 8, false, "+1\r"}, {5, 3, false, " 6"}};
  const std::vector<cellplace>& places = tree.misreadnumbers();
  ASSERT_EQ(places.size(), 4u);
  for (size_t k = 0; k < places.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(places[k].line, wants[k].line);
    EXPECT_EQ(places[k].column, wants[k].column);
    EXPECT_EQ(places[k].quoted, wants[k].quoted);
    EXPECT_EQ(tree.text(places[k].cell), wants[k].text);
  }
}

TEST(MisreadNumber, QuotedPlaceIsTheOpeningQuoteAndOnlySomeAreKept) {
  // One header row, then rows of one header and two quoted numbers.
  std::string text = "c,a,b\n";
  const int rows = static_cast<int>(kMisreadNumbersKept);
  for (int i = 0; i < rows; ++i) text += "r,\"1\",\"2\"\n";
  csvtree tree = parsecsvbytes(text);
  EXPECT_EQ(tree.misreadnumbercount(), 2 * rows);
  ASSERT_EQ(tree.misreadnumbers().size(), kMisreadNumbersKept);
  const cellplace& last = tree.misreadnumbers().back();
  EXPECT_EQ(last.line, static_cast<uint32_t>(1 + rows / 2));
  EXPECT_EQ(last.column, 7u);
  EXPECT_TRUE(last.quoted);
  EXPECT_EQ(tree.text(last.cell), "2");
}

}  // namespace
}  // namespace ostrel
