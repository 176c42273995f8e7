#include <string>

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
  const array2<float>& td = techniquetable.data;
  const array2<float>& gd = targettable.data;
  const array2<float>& rd = resourcetable.data;
  const int64_t t_count = td.hi2();  // techniques: the columns after the header column
  const int64_t d = td.hi1();        // data rows of the technique table
  const int64_t r = d / 2;           // products; an odd last row is not used
  const int64_t n = gd.hi2();
  const int64_t m = rd.hi2();

  requiredatarow(targettable, "target");
  requiredatarow(resourcetable, "resource");

  planningproblem p;
  p.techniques = array3<float>("techniques", 1, t_count, 0, 1, 0, r - 1);  // zero-filled
  // A sweep over the whole table: technique t's layer s is the row starting
  // at ((t - 1) * 2 + s) * r, and the data matrix has t_count columns.
  const float* body = td.data();
  float* table = p.techniques.data();
  for (int64_t t = 1; t <= t_count; ++t) {
    float* outputs = table + ((t - 1) * 2 + 0) * r;
    float* inputs = table + ((t - 1) * 2 + 1) * r;
    for (int64_t j = 0; j <= r - 1; ++j) {
      // Inputs are stored negated; 0.0 - 0.0 keeps a zero entry at +0.0.
      inputs[j] = 0.0f - body[j * t_count + (t - 1)];          // row 1 + j
      outputs[j] = body[(r + j) * t_count + (t - 1)];          // row r + 1 + j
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
