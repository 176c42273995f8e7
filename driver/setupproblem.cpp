#include <algorithm>
#include <string>
#include <vector>

#include "driver/planningproblem.h"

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

}  // namespace

planningproblem setupproblem(const csvtable& techniquetable, const csvtable& targettable,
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
  p.techniques = array3<float>("techniques", 1, t_count, 0, 1, 0, r - 1);
  // Body rows 1..r are the inputs of product 0..r-1 (layer 1, stored
  // negated), rows r+1..2r its outputs (layer 0).  Technique t's layer s is
  // the row starting at ((t - 1) * 2 + s) * r.  Body rows are read kBlock at
  // a time, so that each technique's row is written kBlock floats in a run
  // rather than one float per body row.
  constexpr int64_t kBlock = 16;
  std::vector<float> block(static_cast<size_t>(std::min(kBlock, r) * t_count));
  float* table = p.techniques.data();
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

  p.targets = array1<float>("targets", 0, n - 1);
  for (int64_t j = 0; j <= n - 1; ++j) p.targets[j] = gd(1, j + 1);

  p.resources = array1<float>("resources", 0, m - 1);
  p.multipliers = array1<float>("multipliers", 0, m - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  for (int64_t j = 0; j <= m - 1; ++j) p.resources[j] = rd(1, j + 1);
  return p;
}

}  // namespace ostrel
