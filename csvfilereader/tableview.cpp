#include <algorithm>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

int64_t rowcount(const csvtree& tree) {
  int64_t n = 0;
  for (cellref row = tree.root(); row != nocell; row = tree.nextrow(row)) ++n;
  return n;
}

int64_t colcount(const csvtree& tree) {
  if (tree.empty()) return 0;
  return tree.rowlength(tree.root());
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

namespace {

// Refuses, before anything is allocated, a body matrix of m x n that this
// machine cannot hold, naming the file.
void checkmatrixsize(const csvtree& tree, int64_t m, int64_t n) {
  std::string what = "the data matrix of " + (tree.source().empty() ? std::string("a table")
                                                                     : tree.source());
  checkallocation(what.c_str(), m, n, sizeof(float));
}

// The line for body row i (the file's row i + 1) of `length` cells, longer
// than the first row's n + 1.
[[noreturn]] void throwlongrow(const csvtree& tree, int64_t i, int64_t length, int64_t n) {
  std::string file = tree.source().empty() ? std::string() : tree.source() + " ";
  throw rangecheckerror(file + "row " + std::to_string(i + 1) + " has " +
                        std::to_string(length) + " cells, the first row " +
                        std::to_string(n + 1));
}

}  // namespace

bodyreader::bodyreader(const csvtree& tree)
    : tree_(tree),
      rows_(std::max<int64_t>(rowcount(tree) - 1, 0)),
      cols_(std::max<int64_t>(colcount(tree) - 1, 0)),
      row_(tree.empty() ? nocell : tree.nextrow(tree.root())) {
  if (tree.bodytaken()) {
    throw rangecheckerror("the body of " + tree.source() + " was taken out of its tree");
  }
}

bool bodyreader::next(float* values) {
  if (row_ == nocell) return false;
  ++read_;
  if (tree_.bodyapart()) {
    if (read_ == tree_.longrow()) throwlongrow(tree_, read_, tree_.longrowlength(), cols_);
    tree_.bodyrow(read_, values);
    row_ = tree_.nextrow(row_);
    return true;
  }
  const cellref header = tree_.next(row_);
  int64_t j = 0;
  for (cellref c = tree_.next(header); c != nocell; c = tree_.next(c)) {
    if (j == cols_) throwlongrow(tree_, read_, tree_.rowlength(row_), cols_);
    values[j++] = tree_.kind(c) == cellkind::numeric ? tree_.number(c) : 0.0f;
  }
  // A short row lacks its last cells: they read as 0.0.
  for (; j < cols_; ++j) values[j] = 0.0f;
  row_ = tree_.nextrow(row_);
  return true;
}

void checkdatamatrix(const csvtree& tree) {
  const int64_t n = std::max<int64_t>(colcount(tree) - 1, 0);
  checkmatrixsize(tree, std::max<int64_t>(rowcount(tree) - 1, 0), n);
  if (tree.empty()) return;
  if (tree.bodyapart()) {
    if (tree.longrow() != 0) throwlongrow(tree, tree.longrow(), tree.longrowlength(), n);
    return;
  }
  int64_t i = 1;
  for (cellref row = tree.nextrow(tree.root()); row != nocell; row = tree.nextrow(row)) {
    if (tree.rowlength(row) > n + 1) throwlongrow(tree, i, tree.rowlength(row), n);
    ++i;
  }
}

array2<float> getdatamatrix(const csvtree& tree) {
  bodyreader body(tree);
  // Asked here first so that a refusal names the file.
  checkmatrixsize(tree, body.rows(), body.cols());
  array2<float> data("data", 1, body.rows(), 1, body.cols());
  // Row-major: body row i fills elements (i - 1) * cols .. i * cols - 1, and
  // the reader stops after rows() rows, so the writes stay inside.
  for (float* row = data.data(); body.next(row); row += body.cols()) {
  }
  return data;
}

}  // namespace ostrel
