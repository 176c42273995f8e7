// A technique table read with its body apart from the cell tree gives what
// the whole tree gives: the same table view, warnings' material and failures,
// and the same technique array, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <iterator>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/csvtable.h"
#include "setup/planningproblem.h"
#include "tests/tableof.h"

namespace ostrel {
namespace {

std::string names(const csvtree& tree, const array1<cellref>& headers) {
  std::string s;
  for (int64_t i = headers.lo(); i <= headers.hi(); ++i) s += headertext(tree, headers[i]) + "|";
  return s;
}

// Everything the program takes from a technique table, as text: its shape,
// headers, where the grammar stopped, the misread numbers, the body (or why
// there is none), and the model setupproblem makes of it.
std::string readback(const std::string& csv, treeform form, bool& apart) {
  csvtree tree = parsecsvbytes(csv, "t.csv", form);
  apart = tree.bodyapart();
  std::string s = std::to_string(rowcount(tree)) + "x" + std::to_string(colcount(tree)) + " |";
  s += names(tree, getrowheaders(tree)) + names(tree, getcolheaders(tree));
  const parsestop& stop = tree.stop();
  s += " stop " + std::to_string(stop.early) + std::to_string(stop.unclosedquote) + " " +
       std::to_string(stop.line) + ":" + std::to_string(stop.column) + " misread " +
       std::to_string(tree.misreadnumbercount());
  for (const cellplace& place : tree.misreadnumbers()) {
    s += ' ';
    s += std::to_string(place.line) + ":" + std::to_string(place.column) +
         (place.quoted ? "q" : "") + "[" + place.text + "]";
  }
  try {
    array2<float> data = getdatamatrix(tree);
    s += " body";
    for (size_t k = 0; k < data.elementcount(); ++k) {
      s += ' ';
      s += std::to_string(std::bit_cast<uint32_t>(data.data()[k]));
    }
    csvtable table;
    maketable(std::move(tree), table, tablebody::checked);
    planningproblem p = setupproblem(table, tableof("g,a\ng,1\n"), tableof("s,a\ns,1\n"));
    s += " techniques " + std::to_string(p.techniques.T()) + "x" +
         std::to_string(p.techniques.products);
    const model& m = p.techniques;
    for (int64_t t = 1; t <= m.T(); ++t) {
      s += " |";
      for (int64_t e = m.outputstart[t]; e < m.outputstart[t + 1]; ++e) {
        s += ' ' + std::to_string(m.outputproduct[e]) + ':' +
             std::to_string(std::bit_cast<uint32_t>(m.outputamount[e]));
      }
      s += " /";
      for (int64_t e = m.inputstart[t]; e < m.inputstart[t + 1]; ++e) {
        s += ' ' + std::to_string(m.inputproduct[e]) + ':' +
             std::to_string(std::bit_cast<uint32_t>(m.inputamount[e]));
      }
    }
    // Only the headers are left, and they still read the same.
    keepheadersonly(table);
    s += ' ';
    s += names(table.tree, table.rowheaders) + names(table.tree, table.colheaders);
  } catch (const std::runtime_error& e) {
    s += std::string(" failed: ") + e.what();
  }
  return s;
}

TEST(BodyApart, ReadsAsTheWholeTree) {
  struct tablecase {
    const char* csv;
    bool apart;  // whether the body can be set apart
  } cases[] = {
      {"t,a,b\ni1,1,2\ni2,3,4\no1,5,6\no2,7,8\n", true},
      // Texts, quoted and misread numbers, empty fields, short rows, an odd
      // last row, a numeric row header, awkward numbers.
      {"t,\"a 1\",b,3\nx,abc,\"2\",-0\n7,,.5, 6\nr,1e39,0x1p-149\nq,1\n5,nan,-1,\"\"\n", true},
      {"t,a,b\r\ni,1,2\r\no,3,x\r\n", true},              // carriage returns
      {"t,a,b\ni,1,2\no,3,4\n\n", true},                 // an empty last row that stays
      {"t,a\ni,1\no,2,3\nz,4\n", true},                   // a long row: the run's range check
      {"t,a\ni,1\n\"o\nx\",2\n", true},                   // a line feed in quotes
      {"t,a,b\ni,1,2\no,3\" 4\nz,5,6\n", true},            // the grammar stops early
      {"t,a,b\ni,1,2\no,3,\"4", true},                     // an unclosed quote ends the data
      {"t\ni,1\no\n", true},                              // no technique, a long row
      {"t,a,b\n", false},                                 // no body row
      {"t,a,b,c,d,e,f,g,h\nr\nr\nr\n", false},            // rows far shorter than the first
  };
  for (const tablecase& c : cases) {
    bool wholeapart = false, apart = false;
    std::string whole = readback(c.csv, treeform::whole, wholeapart);
    EXPECT_EQ(readback(c.csv, treeform::columns, apart), whole) << c.csv;
    EXPECT_FALSE(wholeapart);
    EXPECT_EQ(apart, c.apart) << c.csv;
  }
}

TEST(BodyApart, RandomTablesReadAsTheWholeTree) {
  const char* const pool[] = {"0",   "-0",   "1",    "2.5", "3e38",     "1e39", "0x1p-149",
                              "abc", "\"7\"", "",     " 6",  ".5",       "nan",  "1e-45",
                              "9\r", "0.1",  "12x",  "\"a,\nb\"", "4294967296", "+1"};
  std::mt19937 random(7);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  int apartcount = 0;
  for (int k = 0; k < 300; ++k) {
    const int techniques = pick(6);
    // Now and then more rows than are turned into columns at a time.
    const int rows = pick(8) == 0 ? 16 + pick(40) : pick(10);
    std::string csv = "t";
    for (int t = 1; t <= techniques; ++t) csv += ",m" + std::to_string(t);
    for (int i = 0; i < rows; ++i) {
      csv += "\np" + std::to_string(i);
      // Now and then a row one cell short or one cell long.
      int cells = techniques;
      if (pick(10) == 0) cells = cells > 0 ? cells - 1 : 0;
      if (pick(30) == 0) cells++;
      for (int t = 0; t < cells; ++t) csv += std::string(",") + pool[pick(std::size(pool))];
    }
    csv += pick(3) == 0 ? "" : "\n";
    bool wholeapart = false, apart = false;
    std::string whole = readback(csv, treeform::whole, wholeapart);
    ASSERT_EQ(readback(csv, treeform::columns, apart), whole) << csv;
    apartcount += apart;
  }
  // Most tables are full enough for their body to be set apart.
  EXPECT_GT(apartcount, 150);
}

}  // namespace
}  // namespace ostrel
