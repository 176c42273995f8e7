// Cell lookup, and writing a tree back out as CSV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

// Parses small CSV texts and checks what comes back out of the tree, as cell references from
// getcell, as text from headertext and as the output of printcsv. The two printed helpers catch
// that output in a memory stream, so that it can be compared as a string. The number rule in isint
// and the byte conversion in appendutf8 are also tested alone.
std::string printed(const csvtree& tree, cellref p) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  EXPECT_NE(f, nullptr);
  printcsv(f, tree, p);
  // The stream must be closed before buffer and size are read, since they are only brought up to
  // date by a flush or close. The buffer then belongs to the caller, hence the free.
  std::fclose(f);
  std::string out(buffer, size);
  std::free(buffer);
  return out;
}

std::string printed(const std::string& csv) {
  csvtree tree = parsecsvbytes(csv);
  return printed(tree, tree.root());
}

TEST(GetCell, CountsRowsAndPositionsFromOne) {
  csvtree tree = parsecsvbytes("c,a,b\nr1,1\nr2,2,3\n");
  struct lookup {
    int64_t r, c;
    const char* text;  // headertext of the cell, nullptr for none
  };
  const lookup cases[] = {
      {1, 1, "c"},      {1, 3, "b"},     {2, 1, "r1"},    {3, 3, "3"},     {2, 3, nullptr},
      {4, 1, nullptr},  {0, 1, nullptr}, {1, 0, nullptr}, {-1, -1, nullptr},
  };
  for (const lookup& l : cases) {
    cellref c = getcell(tree, tree.root(), l.r, l.c);
    if (l.text == nullptr) {
      EXPECT_EQ(c, nocell) << l.r << "," << l.c;
    } else {
      EXPECT_EQ(headertext(tree, c), l.text) << l.r << "," << l.c;
    }
  }
  // From a cell, only its own row counts.
  cellref r2 = getcell(tree, tree.root(), 3, 1);
  // Counting starts at the row of the given cell, so row 1 from r2 is row 3 of the tree.
  EXPECT_EQ(getcell(tree, r2, 1, 2), getcell(tree, tree.root(), 3, 2));
  EXPECT_EQ(getcell(tree, r2, 2, 1), nocell);
  EXPECT_EQ(getcell(parsecsvbytes(""), nocell, 1, 1), nocell);
}

TEST(PrintCsv, WritesTheTree) {
  struct printcase {
    std::string csv;
    std::string out;
  };
  // Whole numbers print without decimals only within the int range, so 3.0 gives 3 but 2.5e9 keeps
  // six decimals. A trailing comma makes an empty text cell, and line ends stand between rows, not
  // after the last.
  const printcase cases[] = {
      {"a,b\n1,0.5\n", "\"a\",\"b\"\n1,0.500000"},
      {"2.5,3.0,2.5e9,1e99,0x1p-3,\n\n", "2.500000,3,2500000000.000000,inf,0.125000,\"\"\n\"\""},
      {"\"say \"\"hi\"\"\",\"x,y\"", "\"say \"hi\"\",\"x,y\""},  // quotes are not doubled
      {"\xe9t\x80", "\"\xc3\xa9t\xc2\x80\""},
      {"", ""},
  };
  for (const printcase& c : cases) EXPECT_EQ(printed(c.csv), c.out) << c.csv;
}

TEST(PrintCsv, FromACellWritesTheRestOfItsRow) {
  csvtree tree = parsecsvbytes("a,b,c\nd,e\n");
  EXPECT_EQ(printed(tree, getcell(tree, tree.root(), 1, 2)), "\"b\",\"c\"");
  EXPECT_EQ(printed(tree, tree.cell(tree.root()).nextrow), "\"d\",\"e\"");
}

TEST(PrintCsv, IsInt) {
  struct intcase {
    float x;
    bool whole;
  };
  // 2147483520 is the largest float below 2^31. 2^31 itself does not fit a 32-bit int, but -2^31
  // does, and the next float below that is -2147483904.
  const intcase cases[] = {
      {0.0f, true},           {-0.0f, true},          {3.0f, true},           {-3.0f, true},
      {2.5f, false},          {1e-45f, false},        {2147483520.0f, true},  {2147483648.0f, false},
      {-2147483648.0f, true}, {-2147483904.0f, false}, {INFINITY, false},     {NAN, false},
  };
  for (const intcase& c : cases) EXPECT_EQ(isint(c.x), c.whole) << c.x;
}

TEST(PrintCsv, HeaderText) {
  // Header texts come without the enclosing quotes, and a doubled quote inside is read as one.
  csvtree tree = parsecsvbytes("caf\xe9,7,2.5,\"q\"\"\"\n");
  EXPECT_EQ(headertext(tree, getcell(tree, tree.root(), 1, 1)), "caf\xc3\xa9");
  EXPECT_EQ(headertext(tree, getcell(tree, tree.root(), 1, 2)), "7");
  EXPECT_EQ(headertext(tree, getcell(tree, tree.root(), 1, 3)), "2.500000");
  EXPECT_EQ(headertext(tree, getcell(tree, tree.root(), 1, 4)), "q\"");
  EXPECT_EQ(headertext(tree, nocell), "");
}

TEST(PrintCsv, AppendUtf8) {
  std::string out = "x";
  // The length is given because the first byte is NUL. Bytes from 0x80 up become two: 0xbf gives
  // c2 bf and 0xff gives c3 bf.
  appendutf8(out, std::string("\0\x7f\x80\xbf\xc0\xff", 6));
  EXPECT_EQ(out, std::string("x\0\x7f\xc2\x80\xc2\xbf\xc3\x80\xc3\xbf", 11));
}

}  // namespace
}  // namespace ostrel
