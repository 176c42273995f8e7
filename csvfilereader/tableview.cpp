#include <algorithm>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

namespace {

// The number of cells of the row from cell `c` on.
int64_t cellsfrom(const csvtree& tree, cellref c) {
  int64_t n = 0;
  for (; c != nocell; c = tree.next(c)) ++n;
  return n;
}

}  // namespace

int64_t rowcount(const csvtree& tree) {
  int64_t n = 0;
  for (cellref row = tree.root(); row != nocell; row = tree.nextrow(row)) ++n;
  return n;
}

int64_t colcount(const csvtree& tree) {
  if (tree.empty()) return 0;
  return cellsfrom(tree, tree.next(tree.root()));
}

array1<cellref> getrowheaders(const csvtree& tree) {
  int64_t n = std::max<int64_t>(rowcount(tree) - 1, 0);
  array1<cellref> headers("rowheaders", 1, n);
  if (tree.empty()) return headers;
  int64_t i = 1;
  for (cellref row = tree.nextrow(tree.root()); row != nocell;
       row = tree.nextrow(row)) {
    headers[i] = tree.next(row);
    ++i;
  }
  return headers;
}

array1<cellref> getcolheaders(const csvtree& tree) {
  int64_t n = std::max<int64_t>(colcount(tree) - 1, 0);
  array1<cellref> headers("colheaders", 1, n);
  if (tree.empty()) return headers;
  cellref corner = tree.next(tree.root());
  int64_t j = 1;
  for (cellref c = tree.next(corner); c != nocell; c = tree.next(c)) {
    headers[j] = c;
    ++j;
  }
  return headers;
}

array2<float> getdatamatrix(const csvtree& tree) {
  int64_t m = std::max<int64_t>(rowcount(tree) - 1, 0);
  int64_t n = std::max<int64_t>(colcount(tree) - 1, 0);
  // Asked here first so that a refusal names the file.
  std::string what = "the data matrix of " + (tree.source().empty() ? std::string("a table")
                                                                     : tree.source());
  checkallocation(what.c_str(), m, n, sizeof(float));
  // Elements start at 0.0, which is what a cell that a short row lacks gives.
  array2<float> data("data", 1, m, 1, n);
  if (tree.empty()) return data;
  float* element = data.data();
  int64_t i = 1;
  for (cellref row = tree.nextrow(tree.root()); row != nocell;
       row = tree.nextrow(row)) {
    cellref header = tree.next(row);
    int64_t j = 1;
    for (cellref c = tree.next(header); c != nocell; c = tree.next(c)) {
      if (j > n) {
        std::string file = tree.source().empty() ? std::string() : tree.source() + " ";
        throw rangecheckerror(file + "row " + std::to_string(i + 1) + " has " +
                              std::to_string(cellsfrom(tree, header)) +
                              " cells, the first row " + std::to_string(n + 1));
      }
      // Row-major: element (i, j) lies at (i - 1) * n + (j - 1); j <= n and
      // i <= m hold here, so the unchecked write stays inside.
      element[(i - 1) * n + (j - 1)] = tree.kind(c) == cellkind::numeric ? tree.number(c) : 0.0f;
      ++j;
    }
    ++i;
  }
  return data;
}

}  // namespace ostrel
