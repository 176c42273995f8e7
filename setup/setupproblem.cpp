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

// The model from the body rows that `body` reads.  Body rows 1..r are the
// inputs of products 0..r-1, rows r+1..2r their outputs.  The rows are read
// in order and their non-zeros gathered per layer, products upwards; a
// stable count by technique then lays them out technique by technique.
model modelfrombody(bodyreader& body, int64_t t_count, int64_t r) {
  struct entry {
    int32_t technique;
    int32_t product;
    float value;
  };
  std::vector<float> row(static_cast<size_t>(r > 0 ? t_count : 0));
  std::vector<entry> inputs, outputs;
  for (int64_t i = 0; i < 2 * r; ++i) {
    body.next(row.data());
    std::vector<entry>& list = i < r ? inputs : outputs;
    const auto j = static_cast<int32_t>(i < r ? i : i - r);
    for (int64_t t = 1; t <= t_count; ++t) {
      const float x = row[static_cast<size_t>(t - 1)];
      if (x != 0.0f) list.push_back({static_cast<int32_t>(t), j, x});
    }
  }
  model m = emptymodel(t_count, r);
  auto lay = [&](const std::vector<entry>& list, std::vector<int64_t>& start,
                 std::vector<int32_t>& product, std::vector<float>& amount, bool negate) {
    for (const entry& e : list) start[static_cast<size_t>(e.technique) + 1]++;
    for (int64_t t = 1; t <= t_count; ++t) start[t + 1] += start[t];
    product.resize(list.size());
    amount.resize(list.size());
    std::vector<int64_t> next(start.begin(), start.end());
    for (const entry& e : list) {
      const auto at = static_cast<size_t>(next[static_cast<size_t>(e.technique)]++);
      product[at] = e.product;
      // 0.0 - x, as inputs are stored.
      amount[at] = negate ? 0.0f - e.value : e.value;
    }
  };
  lay(inputs, m.inputstart, m.inputproduct, m.inputamount, true);
  lay(outputs, m.outputstart, m.outputproduct, m.outputamount, false);
  return m;
}

// The model from the sparse body of a tree that holds its body apart: body
// rows 1..r the inputs of products 0..r-1, rows r+1..2r their outputs,
// column t technique t.  Counted per technique first, then laid out rows
// upwards, so that each technique's products come out upwards; the body is
// given back row by row as it goes (its entries are dropped at the end).
model modelfromsparsebody(csvtree& tree, int64_t t_count, int64_t r) {
  sparsebody body = tree.takebody();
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
  std::vector<int64_t> nextinput(m.inputstart.begin(), m.inputstart.end() - 1);
  std::vector<int64_t> nextoutput(m.outputstart.begin(), m.outputstart.end() - 1);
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
  p.techniques = techniquetable.tree.bodyapart()
                     ? modelfromsparsebody(techniquetable.tree, t_count, r)
                     : modelfrombody(body, t_count, r);

  p.targets = array1<float>("targets", 0, n - 1);
  for (int64_t j = 0; j <= n - 1; ++j) p.targets[j] = gd(1, j + 1);

  p.resources = array1<float>("resources", 0, m - 1);
  p.multipliers = array1<float>("multipliers", 0, m - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  for (int64_t j = 0; j <= m - 1; ++j) p.resources[j] = rd(1, j + 1);
  return p;
}

}  // namespace ostrel
