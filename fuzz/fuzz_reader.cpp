// Fuzzes the CSV reader on raw bytes.
//
// Every input is parsed twice: by parsecsvbytes, and by the plain grammar
// below, which takes one byte at a time exactly as the grammar is written
// (no memchr over quoted runs, no whole-number fast path, numbers through
// strtof).  The two trees must agree cell for cell, bit for bit, and so must
// the record of where reading stopped; the reader's own plain parse form must
// also give the same store sizes and misread numbers.  Then the table view runs over the
// tree; its only allowed failures are rangecheckerror (a row longer than the
// first) and notenoughmemory, and the matrix must hold what the cells say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "csvfilereader/csvfilereader.h"
#include "csvfilereader/csvparser.h"
#include "csvfilereader/numberconversion.h"

namespace {

using ostrel::cellkind;
using ostrel::cellref;
using ostrel::csvtree;
using ostrel::nocell;
using ostrel::symbol;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_reader: %s\n", what);
    std::abort();
  }
}

struct plaincell {
  bool numeric = false;
  float number = 0.0f;
  std::string text;
};

// The grammar, one byte at a time.
struct plaingrammar {
  const unsigned char* data = nullptr;
  size_t size = 0;
  size_t position = 0;
  std::vector<std::vector<plaincell>> rows;
  bool unclosedquote = false;

  symbol thetoken() const { return position < size ? ostrel::charclass[data[position]] : symbol::eofsym; }
  bool peek(symbol s) const { return thetoken() == s; }
  void nextsymbol() {
    if (position < size) ++position;
  }
  bool have(symbol s) {
    if (!peek(s)) return false;
    nextsymbol();
    return true;
  }

  void parse() {
    rows.emplace_back();
    record();
    while (have(symbol::rssym)) {
      rows.emplace_back();
      record();
    }
  }
  void record() {
    field();
    while (have(symbol::fssym)) field();
  }
  void field() {
    plaincell cell;
    if (have(symbol::fdsym)) {
      for (;;) {
        // Every symbol but a double quote belongs to the field; the end of
        // the data ends it.
        while (!peek(symbol::fdsym) && position < size) append(cell.text);
        if (position == size) {
          unclosedquote = true;
          break;
        }
        have(symbol::fdsym);
        bool more = cell.text.size() < 80 && peek(symbol::fdsym);
        if (!more) break;
        append(cell.text);
      }
    } else {
      size_t start = position;
      while (peek(symbol::space) || peek(symbol::any)) nextsymbol();
      size_t end = position;
      if (start != end && data[start] >= '0' && data[start] <= '9') {
        // Bytes start..min(end, start + 79), the byte that ended the field
        // included, none past the data.
        size_t last = std::min(end, start + 79);
        size_t length = std::min(last + 1, size) - start;
        cell.numeric = true;
        cell.number = ostrel::convertnumberslow(reinterpret_cast<const char*>(data + start), length);
      } else {
        cell.text.assign(reinterpret_cast<const char*>(data + start), std::min(end - start, size_t{79}));
      }
    }
    rows.back().push_back(cell);
  }
  void append(std::string& text) {
    if (text.size() < 255) text += static_cast<char>(data[position]);
    nextsymbol();
  }
};

bool samebits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void comparetrees(const csvtree& tree, const plaingrammar& plain, size_t size) {
  const ostrel::parsestop& stop = tree.stop();
  bool early = plain.position < size;
  check(stop.early == early, "stop.early differs");
  check(stop.atbyte26 == (early && plain.data[plain.position] == 26), "stop.atbyte26 differs");
  check(stop.unclosedquote == plain.unclosedquote, "stop.unclosedquote differs");
  if (early) check(stop.byte == plain.data[plain.position], "stop.byte differs");
  if (early || plain.unclosedquote) check(stop.line >= 1 && stop.column >= 1, "stop has no place");

  std::vector<std::vector<plaincell>> rows = plain.rows;
  if (rows.back().size() == 1 && !rows.back()[0].numeric && rows.back()[0].text.empty()) rows.pop_back();
  check(tree.empty() == rows.empty(), "emptiness differs");
  check(ostrel::rowcount(tree) == static_cast<int64_t>(rows.size()), "rowcount differs");
  size_t i = 0;
  for (cellref row = tree.root(); row != nocell; row = tree.cell(row).nextrow, ++i) {
    check(tree.cell(row).kind == cellkind::linestart, "row head is not a linestart");
    check(tree.cell(row).next != nocell, "row without a cell");
    size_t j = 0;
    for (cellref c = tree.cell(row).next; c != nocell; c = tree.cell(c).next, ++j) {
      check(j < rows[i].size(), "row has more cells than it should");
      const plaincell& want = rows[i][j];
      const ostrel::csvcell& got = tree.cell(c);
      if (want.numeric) {
        check(got.kind == cellkind::numeric, "cell should be a number");
        check(samebits(got.number, want.number), "number differs from strtof's");
      } else {
        check(got.kind == cellkind::alpha, "cell should be a text");
        check(tree.text(c) == want.text, "text differs");
      }
    }
    check(j == rows[i].size(), "row has fewer cells than it should");
  }
}

// What the tree walk above does not see: the sizes of the stores and the
// misread numbers, against the reader's plain parse form.
void comparewithplainform(const csvtree& tree, std::string_view input) {
  csvtree plain;
  ostrel::csvparser parser(input, "fuzz.csv", plain, ostrel::parseform::plain);
  parser.parse();
  check(tree.cellcount() == plain.cellcount(), "cell count differs from the plain form");
  check(tree.memoryusage() == plain.memoryusage(), "store sizes differ from the plain form");
  check(tree.misreadnumbercount() == plain.misreadnumbercount(), "misread count differs");
  const std::vector<ostrel::cellplace>& a = tree.misreadnumbers();
  const std::vector<ostrel::cellplace>& b = plain.misreadnumbers();
  check(a.size() == b.size(), "misread places differ");
  for (size_t k = 0; k < a.size(); ++k) {
    check(a[k].cell == b[k].cell && a[k].line == b[k].line && a[k].column == b[k].column &&
              a[k].quoted == b[k].quoted,
          "misread place differs");
  }
}

void checktableview(const csvtree& tree) {
  int64_t rows = ostrel::rowcount(tree);
  int64_t cols = ostrel::colcount(tree);
  ostrel::array1<cellref> rowheaders = ostrel::getrowheaders(tree);
  ostrel::array1<cellref> colheaders = ostrel::getcolheaders(tree);
  check(rowheaders.hi() == std::max<int64_t>(rows - 1, 0), "rowheaders bounds");
  check(colheaders.hi() == std::max<int64_t>(cols - 1, 0), "colheaders bounds");
  // getcell walks from the root each time: the first headers are compared.
  for (int64_t j = 1; j <= colheaders.hi(); ++j) {
    if (j <= 64) check(colheaders[j] == ostrel::getcell(tree, tree.root(), 1, j + 1), "colheader is not the cell");
    ostrel::headertext(tree, colheaders[j]);
  }
  for (int64_t i = 1; i <= std::min<int64_t>(rowheaders.hi(), 64); ++i) {
    check(rowheaders[i] == ostrel::getcell(tree, tree.root(), i + 1, 1), "rowheader is not the cell");
  }
  // Every row's length, as the tree gives it, against a walk of the row.
  for (cellref row = tree.root(); row != nocell; row = tree.nextrow(row)) {
    int64_t walked = 0;
    for (cellref c = tree.next(row); c != nocell; c = tree.next(c)) ++walked;
    check(tree.rowlength(row) == walked, "row length differs from the row");
  }
  // The check alone must stop exactly where, and as, making the matrix does.
  std::string checked;
  try {
    ostrel::checkdatamatrix(tree);
  } catch (const std::exception& e) {
    checked = e.what();
  }
  ostrel::array2<float> data;
  try {
    data = ostrel::getdatamatrix(tree);
  } catch (const ostrel::rangecheckerror& e) {
    check(std::strncmp(e.what(), "range check error", 17) == 0, "range check message");
    check(checked == e.what(), "checkdatamatrix and getdatamatrix disagree");
    return;
  } catch (const ostrel::notenoughmemory& e) {
    check(std::strncmp(e.what(), "not enough memory", 17) == 0, "memory message");
    check(checked == e.what(), "checkdatamatrix and getdatamatrix disagree");
    return;
  }
  check(checked.empty(), "checkdatamatrix refused a matrix that getdatamatrix made");
  check(data.hi1() == std::max<int64_t>(rows - 1, 0) && data.hi2() == std::max<int64_t>(cols - 1, 0),
        "matrix bounds");
  // The first rows and columns against getcell.
  for (int64_t i = 1; i <= std::min<int64_t>(data.hi1(), 16); ++i) {
    for (int64_t j = 1; j <= std::min<int64_t>(data.hi2(), 16); ++j) {
      cellref c = ostrel::getcell(tree, tree.root(), i + 1, j + 1);
      float want = c != nocell && tree.cell(c).kind == cellkind::numeric ? tree.cell(c).number : 0.0f;
      check(samebits(data(i, j), want), "matrix element differs from its cell");
    }
  }
}

// The same input read with its body apart from the tree gives the same
// table: shape, headers, stop, misread numbers, and the body or the same
// refusal of it.
void comparebodyapart(const csvtree& tree, std::string_view input) {
  csvtree apart = ostrel::parsecsvbytes(input, "fuzz.csv", ostrel::treeform::columns);
  check(apart.empty() == tree.empty(), "emptiness differs with the body apart");
  check(ostrel::rowcount(apart) == ostrel::rowcount(tree), "rowcount differs with the body apart");
  check(ostrel::colcount(apart) == ostrel::colcount(tree), "colcount differs with the body apart");
  ostrel::array1<cellref> rows = ostrel::getrowheaders(tree), apartrows = ostrel::getrowheaders(apart);
  for (int64_t i = 1; i <= rows.hi(); ++i) {
    check(ostrel::headertext(tree, rows[i]) == ostrel::headertext(apart, apartrows[i]),
          "row header differs with the body apart");
  }
  ostrel::array1<cellref> cols = ostrel::getcolheaders(tree), apartcols = ostrel::getcolheaders(apart);
  for (int64_t j = 1; j <= cols.hi(); ++j) {
    check(ostrel::headertext(tree, cols[j]) == ostrel::headertext(apart, apartcols[j]),
          "column header differs with the body apart");
  }
  const ostrel::parsestop& a = tree.stop();
  const ostrel::parsestop& b = apart.stop();
  check(a.early == b.early && a.unclosedquote == b.unclosedquote && a.line == b.line &&
            a.column == b.column && a.byte == b.byte,
        "stop differs with the body apart");
  check(tree.misreadnumbercount() == apart.misreadnumbercount(), "misread count differs with the body apart");
  check(tree.misreadnumbers().size() == apart.misreadnumbers().size(), "misread places differ with the body apart");
  for (size_t k = 0; k < tree.misreadnumbers().size(); ++k) {
    const ostrel::cellplace& p = tree.misreadnumbers()[k];
    const ostrel::cellplace& q = apart.misreadnumbers()[k];
    check(p.line == q.line && p.column == q.column && p.quoted == q.quoted && p.text == q.text,
          "misread place differs with the body apart");
  }
  std::string refused, apartrefused;
  try {
    ostrel::checkdatamatrix(tree);
  } catch (const std::exception& e) {
    refused = e.what();
  }
  try {
    ostrel::checkdatamatrix(apart);
  } catch (const std::exception& e) {
    apartrefused = e.what();
  }
  check(refused == apartrefused, "the body is refused otherwise with the body apart");
  if (!refused.empty() || rows.hi() * cols.hi() > (int64_t{1} << 20)) return;
  ostrel::array2<float> data = ostrel::getdatamatrix(tree), apartdata = ostrel::getdatamatrix(apart);
  for (size_t k = 0; k < data.elementcount(); ++k) {
    check(samebits(data.data()[k], apartdata.data()[k]), "body differs with the body apart");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  csvtree tree = ostrel::parsecsvbytes(input, "fuzz.csv");
  if (static_cast<int64_t>(size) >= ostrel::kMaxFileSize) {
    check(tree.empty(), "an oversized input gave a tree");
    return 0;
  }
  plaingrammar plain;
  plain.data = bytes;
  plain.size = size;
  plain.parse();
  comparetrees(tree, plain, size);
  comparewithplainform(tree, input);
  checktableview(tree);
  comparebodyapart(tree, input);
  return 0;
}
