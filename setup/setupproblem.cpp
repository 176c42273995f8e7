#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "setup/planningproblem.h"

namespace ostrel {

namespace {

// The targets and the stocks are a table's first data row: a table that has
// columns but no data row cannot give them.
void requiredatarow(const csvtable& table, const char* what) {
  if (table.data.hi2() >= 1 && table.data.hi1() < 1) {
    throw rangecheckerror("the " + std::string(what) + " table " + table.tree.source() +
                          " has no data row: its first data row must give one value per product");
  }
}

// The body rows that `body` reads, kept by their cells that are not 0, as
// a tree that holds its body apart keeps them.
sparsebody sparsefrombody(bodyreader& body) {
  sparsebody sparse;
  sparse.rows = body.rows();
  sparse.cols = body.cols();
  std::vector<float> row(static_cast<size_t>(sparse.rows > 0 ? sparse.cols : 0));
  sparse.rowstart.push_back(0);
  while (body.next(row.data())) {
    for (int64_t t = 1; t <= sparse.cols; ++t) {
      const float x = row[static_cast<size_t>(t - 1)];
      if (x == 0.0f) continue;
      sparse.column.push_back(static_cast<int32_t>(t));
      sparse.value.push_back(x);
    }
    sparse.rowstart.push_back(static_cast<uint32_t>(sparse.column.size()));
  }
  return sparse;
}

// The model from a sparse body: body rows 1..r the inputs of products
// 0..r-1, rows r+1..2r their outputs, column t technique t.  Counted per
// technique first, then laid out rows upwards, so that each technique's
// products come out upwards.
model modelfromsparsebody(const sparsebody& body, int64_t t_count, int64_t r) {
  model m = emptymodel(t_count, r);
  const int64_t rows = std::min<int64_t>(2 * r, body.rows);
  const uint32_t* rowstart = body.rowstart.data();
  const int32_t* column = body.column.data();
  const float* value = body.value.data();
  // A -0.0 cell is kept in the body but is no coefficient.
  for (int64_t i = 0; i < rows; ++i) {
    std::vector<int64_t>& start = i < r ? m.inputstart : m.outputstart;
    for (int64_t e = rowstart[i]; e < int64_t{rowstart[i + 1]}; ++e) {
      if (value[e] != 0.0f && column[e] <= t_count) start[static_cast<size_t>(column[e]) + 1]++;
    }
  }
  for (int64_t t = 1; t <= t_count; ++t) {
    m.inputstart[t + 1] += m.inputstart[t];
    m.outputstart[t + 1] += m.outputstart[t];
  }
  checkallocation("model inputs", m.inputstart[t_count + 1], sizeof(int32_t) + sizeof(float));
  checkallocation("model outputs", m.outputstart[t_count + 1], sizeof(int32_t) + sizeof(float));
  m.inputproduct.resize(static_cast<size_t>(m.inputstart[t_count + 1]));
  m.inputamount.resize(m.inputproduct.size());
  m.outputproduct.resize(static_cast<size_t>(m.outputstart[t_count + 1]));
  m.outputamount.resize(m.outputproduct.size());
  // start[t] serves as technique t's cursor, and ends at start[t + 1]: the
  // starts are put back in place afterwards, so that nothing of the
  // techniques' size is allocated twice.
  int64_t* nextinput = m.inputstart.data();
  int64_t* nextoutput = m.outputstart.data();
  for (int64_t i = 0; i < rows; ++i) {
    const bool input = i < r;
    const auto product = static_cast<int32_t>(input ? i : i - r);
    for (int64_t e = rowstart[i]; e < int64_t{rowstart[i + 1]}; ++e) {
      const float x = value[e];
      if (x == 0.0f || column[e] > t_count) continue;
      const auto t = static_cast<size_t>(column[e]);
      if (input) {
        const auto at = static_cast<size_t>(nextinput[t]++);
        m.inputproduct[at] = product;
        m.inputamount[at] = 0.0f - x;  // stored negated
      } else {
        const auto at = static_cast<size_t>(nextoutput[t]++);
        m.outputproduct[at] = product;
        m.outputamount[at] = x;
      }
    }
  }
  for (int64_t t = t_count; t >= 1; --t) {
    nextinput[t + 1] = nextinput[t];
    nextoutput[t + 1] = nextoutput[t];
  }
  nextinput[1] = 0;
  nextoutput[1] = 0;
  return m;
}

}  // namespace

planningproblem setupproblem(csvtable& techniquetable, const csvtable& targettable,
                             const csvtable& resourcetable) {
  // The technique table's body goes from its tree into the model.
  bodyreader body(techniquetable.tree);
  const array2<float>& gd = targettable.data;
  const array2<float>& rd = resourcetable.data;
  const int64_t t_count = body.cols();  // techniques: the columns after the header column
  const int64_t d = body.rows();        // data rows of the technique table
  const int64_t r = d / 2;              // products; an odd last row is not used
  const int64_t n = gd.hi2();
  const int64_t m = rd.hi2();

  requiredatarow(targettable, "target");
  requiredatarow(resourcetable, "resource");

  planningproblem p;
  // The body is taken from the tree, or read from it row by row, and
  // dropped once the model is made.
  p.techniques = modelfromsparsebody(techniquetable.tree.bodyapart()
                                         ? techniquetable.tree.takebody()
                                         : sparsefrombody(body),
                                     t_count, r);

  p.targets = array1<float>("targets", 0, n - 1);
  for (int64_t j = 0; j <= n - 1; ++j) p.targets[j] = gd(1, j + 1);

  p.resources = array1<float>("resources", 0, m - 1);
  p.multipliers = array1<float>("multipliers", 0, m - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  for (int64_t j = 0; j <= m - 1; ++j) p.resources[j] = rd(1, j + 1);
  return p;
}

}  // namespace ostrel
