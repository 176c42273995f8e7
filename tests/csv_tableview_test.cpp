// The tree read back as a table: headers and the numeric body.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "common/memorylimit.h"
#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

std::vector<std::string> texts(const csvtree& tree, const array1<cellref>& headers) {
  std::vector<std::string> out;
  for (int64_t i = headers.lo(); i <= headers.hi(); ++i) out.push_back(headertext(tree, headers[i]));
  return out;
}

std::vector<std::vector<float>> rows(const array2<float>& m) {
  std::vector<std::vector<float>> out;
  for (int64_t i = m.lo1(); i <= m.hi1(); ++i) {
    out.emplace_back();
    for (int64_t j = m.lo2(); j <= m.hi2(); ++j) out.back().push_back(m(i, j));
  }
  return out;
}

using strings = std::vector<std::string>;
using matrix = std::vector<std::vector<float>>;

TEST(TableView, HeadersAndBody) {
  // Text cells (-1 among them), empty fields, quoted numbers and cells a short
  // row lacks are 0.
  csvtree tree = parsecsvbytes(
      "corner,p1,p2,p3\n"
      "t1,1,2.5,3\n"
      "t2,x,,\"4\"\n"
      "t3,5\n"
      "7,1e3,0x10,-1\n");
  EXPECT_EQ(rowcount(tree), 5);
  EXPECT_EQ(colcount(tree), 4);
  EXPECT_EQ(texts(tree, getrowheaders(tree)), (strings{"t1", "t2", "t3", "7"}));
  EXPECT_EQ(texts(tree, getcolheaders(tree)), (strings{"p1", "p2", "p3"}));
  array2<float> data = getdatamatrix(tree);
  EXPECT_EQ(data.lo1(), 1);
  EXPECT_EQ(data.lo2(), 1);
  EXPECT_EQ(rows(data), (matrix{{1, 2.5f, 3}, {0, 0, 0}, {5, 0, 0}, {1000, 16, 0}}));

  // The body read row by row is the same, every row filled whole.
  bodyreader body(tree);
  EXPECT_EQ(body.rows(), 4);
  EXPECT_EQ(body.cols(), 3);
  matrix read;
  std::vector<float> row(3, -1.0f);
  while (body.next(row.data())) read.push_back(row);
  EXPECT_EQ(read, rows(data));
  EXPECT_NO_THROW(checkdatamatrix(tree));
}

TEST(TableView, HeadersReferToTheTreesCells) {
  csvtree tree = parsecsvbytes("c,a\nr,1\n");
  array1<cellref> col = getcolheaders(tree);
  array1<cellref> row = getrowheaders(tree);
  EXPECT_EQ(col[1], getcell(tree, tree.root(), 1, 2));
  EXPECT_EQ(row[1], getcell(tree, tree.root(), 2, 1));
}

std::string printed(const csvtree& tree) {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  EXPECT_NE(f, nullptr);
  printcsv(f, tree, tree.root());
  std::fclose(f);
  std::string out(buffer, size);
  std::free(buffer);
  return out;
}

TEST(TableView, DropBodyKeepsTheHeadersTheirTextsAndTheMisreadPlaces) {
  // Texts in the body before and after kept ones, a numeric row header, a
  // short row, a quoted header and misread numbers: each kept text moves
  // down over dropped ones.
  csvtree tree = parsecsvbytes(
      "corner,\"p 1\",p2,3\n"
      "r1,x,\"-1\",yy\n"
      "7,1,2,3\n"
      "r3,.5\n"
      "\"r,4\",zzz, 6,q\n");
  ASSERT_FALSE(tree.empty());
  EXPECT_TRUE(dropbody(tree));
  EXPECT_EQ(printed(tree), "\"corner\",\"p 1\",\"p2\",3\n\"r1\"\n7\n\"r3\"\n\"r,4\"");
  EXPECT_EQ(rowcount(tree), 5);
  EXPECT_EQ(colcount(tree), 4);
  EXPECT_EQ(texts(tree, getcolheaders(tree)), (strings{"p 1", "p2", "3"}));
  EXPECT_EQ(texts(tree, getrowheaders(tree)), (strings{"r1", "7", "r3", "r,4"}));
  EXPECT_EQ(tree.misreadnumbercount(), 3);
  std::vector<std::string> misread;
  for (const cellplace& place : tree.misreadnumbers()) {
    EXPECT_EQ(place.cell, nocell);
    misread.push_back(std::to_string(place.line) + ":" + std::to_string(place.column) + " " +
                      place.text);
  }
  EXPECT_EQ(misread, (strings{"2:6 -1", "4:4 .5", "5:11  6"}));
  // Once more changes nothing, and a tree of one row is its header row.
  EXPECT_FALSE(dropbody(tree));
  EXPECT_EQ(printed(tree), "\"corner\",\"p 1\",\"p2\",3\n\"r1\"\n7\n\"r3\"\n\"r,4\"");
  csvtree header = parsecsvbytes("a,b\n");
  EXPECT_FALSE(dropbody(header));
  EXPECT_EQ(printed(header), "\"a\",\"b\"");
}

struct shapecase {
  const char* name;
  const char* input;
  int64_t rows, cols;  // of the tree
  int64_t rowheaders, colheaders;
};

TEST(TableView, Shapes) {
  const shapecase cases[] = {
      {"empty tree", "", 0, 0, 0, 0},
      {"one row", "c,a,b", 1, 3, 0, 2},
      {"first row of one cell", "c\nr1\nr2", 3, 1, 2, 0},
      {"lone line feed", "\n", 1, 1, 0, 0},
  };
  for (const shapecase& c : cases) {
    csvtree tree = parsecsvbytes(c.input);
    EXPECT_EQ(rowcount(tree), c.rows) << c.name;
    EXPECT_EQ(colcount(tree), c.cols) << c.name;
    array1<cellref> rowheaders = getrowheaders(tree);
    array1<cellref> colheaders = getcolheaders(tree);
    array2<float> data = getdatamatrix(tree);
    EXPECT_EQ(rowheaders.lo(), 1) << c.name;
    EXPECT_EQ(rowheaders.hi(), c.rowheaders) << c.name;
    EXPECT_EQ(colheaders.lo(), 1) << c.name;
    EXPECT_EQ(colheaders.hi(), c.colheaders) << c.name;
    EXPECT_EQ(data.hi1(), c.rowheaders) << c.name;
    EXPECT_EQ(data.hi2(), c.colheaders) << c.name;
  }
}

TEST(TableView, RowLengthCountsTheCellsOfEveryRow) {
  // The count comes from where the next row starts; walking the row must
  // give the same, also where the grammar stopped early (byte 26, a stray
  // quote) or dropped an empty last row.
  const char* inputs[] = {"c,a,b\nr1,1\nr2,1,2,3\n", "a\n\n\nb,c\n", "x,y\x1a,z\nq",
                          "a,b\nc,\"d\ne\n", "1,2\n3\"4,5\n6", "\n", "only"};
  for (const char* input : inputs) {
    csvtree tree = parsecsvbytes(input);
    for (cellref row = tree.root(); row != nocell; row = tree.nextrow(row)) {
      int64_t walked = 0;
      for (cellref c = tree.next(row); c != nocell; c = tree.next(c)) ++walked;
      EXPECT_EQ(tree.rowlength(row), walked) << input;
    }
  }
}

TEST(TableView, LongRowIsARangeError) {
  struct longrow {
    const char* input;
    const char* source;
    const char* message;
  };
  const longrow cases[] = {
      {"c,a,b\nr1,1,2\nr2,1,2,3,4\n", "techniques.csv",
       "range check error: techniques.csv row 3 has 5 cells, the first row 3"},
      {"c\nr1\nr2,5\n", "targets.csv", "range check error: targets.csv row 3 has 2 cells, the first row 1"},
  };
  // The matrix, the check alone and the row reader stop alike.
  for (const longrow& c : cases) {
    csvtree tree = parsecsvbytes(c.input, c.source);
    const std::function<void()> reads[] = {
        [&] { getdatamatrix(tree); },
        [&] { checkdatamatrix(tree); },
        [&] {
          bodyreader body(tree);
          std::vector<float> row(static_cast<size_t>(body.cols()));
          while (body.next(row.data())) {
          }
        },
    };
    for (const auto& read : reads) {
      try {
        read();
        ADD_FAILURE() << c.message;
      } catch (const rangecheckerror& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
}

TEST(TableView, HugeMatrixIsRefusedBeforeAllocating) {
  // A first row of a million cells over a million rows: 4 TB of floats.
  std::string text(1000000, ',');
  text.append(1000000, '\n');
  csvtree tree = parsecsvbytes(text, "big.csv");
  ASSERT_EQ(colcount(tree), 1000001);
  for (auto read : {+[](const csvtree& t) { getdatamatrix(t); },
                    +[](const csvtree& t) { checkdatamatrix(t); }}) {
    try {
      read(tree);
      ADD_FAILURE() << "made or passed a matrix of 4 TB";
    } catch (const notenoughmemory& e) {
      EXPECT_NE(std::string(e.what()).find("big.csv"), std::string::npos) << e.what();
    }
  }
}

TEST(TableView, MillionsOfRowsWalkWithoutRecursion) {
  // Two million line feeds: as many rows, each one empty text cell.
  const int64_t n = 2000000;
  csvtree tree = parsecsvbytes(std::string(n, '\n'));
  EXPECT_EQ(rowcount(tree), n);
  EXPECT_EQ(colcount(tree), 1);
  EXPECT_EQ(getrowheaders(tree).hi(), n - 1);
  EXPECT_EQ(getdatamatrix(tree).hi1(), n - 1);
  cellref last = getcell(tree, tree.root(), n, 1);
  ASSERT_NE(last, nocell);
  EXPECT_EQ(tree.text(last), "");
  EXPECT_EQ(getcell(tree, tree.root(), n + 1, 1), nocell);
  std::FILE* sink = std::tmpfile();
  ASSERT_NE(sink, nullptr);
  printcsv(sink, tree, tree.root());
  EXPECT_EQ(std::ftell(sink), 3 * n - 1);  // "" per row, a line end between rows
  std::fclose(sink);
}

}  // namespace
}  // namespace ostrel
