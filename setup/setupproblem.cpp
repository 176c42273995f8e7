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

// Fills the technique array `table` [1..T, 0..1, 0..r-1] from the body
// rows that `body` reads.  Body rows 1..r are the inputs of product 0..r-1
// (layer 1, stored negated), rows r+1..2r its outputs (layer 0).  Technique
// t's layer s is the row starting at ((t - 1) * 2 + s) * r.  Body rows are
// read kBlock at a time, so that each technique's row is written kBlock
// floats in a run rather than one float per body row.
void techniquesfrombody(bodyreader& body, int64_t t_count, int64_t r, float* table) {
  constexpr int64_t kBlock = 16;
  std::vector<float> block(static_cast<size_t>(std::min(kBlock, r) * t_count));
  for (int64_t layer : {1, 0}) {
    for (int64_t first = 0; first < r; first += kBlock) {
      const int64_t count = std::min(kBlock, r - first);
      for (int64_t b = 0; b < count; ++b) body.next(block.data() + b * t_count);
      for (int64_t t = 1; t <= t_count; ++t) {
        float* row = table + ((t - 1) * 2 + layer) * r + first;
        const float* column = block.data() + (t - 1);
        for (int64_t b = 0; b < count; ++b) {
          // 0.0 - 0.0 keeps a zero input at +0.0.
          row[b] = layer == 1 ? 0.0f - column[b * t_count] : column[b * t_count];
        }
      }
    }
  }
}

// The technique array [1..T, 0..1, 0..r-1] made in place from the body
// columns of a tree that holds its body apart: column t holds technique t's
// body rows from element (t - 1) x stride on, rows 1..r its inputs and rows
// r+1..2r its outputs.  Technique t's layer s becomes the row starting at
// ((t - 1) * 2 + s) * r; as stride >= 2r, that is never after where the
// technique's column starts, so the techniques are moved down in order,
// each over itself or over columns already moved.  The values are those of
// techniquesfrombody, bit for bit.
array3<float> techniquesfromcolumns(csvtree& tree, int64_t t_count, int64_t r) {
  int64_t stride = 0;
  std::vector<float, hugepageallocator<float>> columns = tree.takebody(stride);
  std::vector<float> inputs(static_cast<size_t>(r));
  float* table = columns.data();
  for (int64_t t = 1; t <= t_count; ++t) {
    const float* column = table + (t - 1) * stride;
    float* outputs = table + (t - 1) * 2 * r;
    std::copy(column, column + r, inputs.data());
    std::copy(column + r, column + 2 * r, outputs);  // downwards: never over what is still to be read
    // 0.0 - 0.0 keeps a zero input at +0.0.
    for (int64_t j = 0; j < r; ++j) outputs[r + j] = 0.0f - inputs[static_cast<size_t>(j)];
  }
  return array3<float>("techniques", 1, t_count, 0, 1, 0, r - 1, std::move(columns));
}

}  // namespace

planningproblem setupproblem(csvtable& techniquetable, const csvtable& targettable,
                             const csvtable& resourcetable) {
  // The technique table's body goes from its tree straight into the
  // technique array, so the program never holds it twice.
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
  if (techniquetable.tree.bodyapart()) {
    // The columns are the array already, but for the order within each
    // technique: nothing more is allocated.
    checkallocation("techniques", t_count, 2 * r, sizeof(float));
    p.techniques = techniquesfromcolumns(techniquetable.tree, t_count, r);
  } else {
    p.techniques = array3<float>("techniques", 1, t_count, 0, 1, 0, r - 1);
    techniquesfrombody(body, t_count, r, p.techniques.data());
  }

  p.targets = array1<float>("targets", 0, n - 1);
  for (int64_t j = 0; j <= n - 1; ++j) p.targets[j] = gd(1, j + 1);

  p.resources = array1<float>("resources", 0, m - 1);
  p.multipliers = array1<float>("multipliers", 0, m - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  for (int64_t j = 0; j <= m - 1; ++j) p.resources[j] = rd(1, j + 1);
  return p;
}

}  // namespace ostrel
