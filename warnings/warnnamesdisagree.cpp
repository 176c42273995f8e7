#include <algorithm>
#include <string>

#include "setup/csvtable.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// Warns of the first column header of `table` that names another product
// than the technique table's row header in its position.  An empty name on
// either side names nothing and so disagrees with nothing.
void comparenames(const csvtable& techniquetable, int64_t products, const csvtable& table,
                  const std::string& value, warninglog& log) {
  const array1<cellref>& headers = table.colheaders;
  const int64_t n = std::min(headers.hi(), products);
  for (int64_t j = 1; j <= n; ++j) {
    std::string name = headername(table.tree, headers[j]);
    std::string product = headername(techniquetable.tree, techniquetable.rowheaders[j]);
    if (name.empty() || product.empty() || name == product) continue;
    const std::string at = std::to_string(j);
    log.add(warninglog::kind::names,
            table.tree.source() + ":1: warning: " + value + " " + at + " is headed " +
                shownname(name) + ", but product " + at + " of " + techniquetable.tree.source() +
                " is " + shownname(product) + "; " + value +
                "s are taken by position, not by name");
    return;
  }
}

}  // namespace

void warnnamesdisagree(const csvtable& techniquetable, const csvtable& targettable,
                       const csvtable& resourcetable, warninglog& log) {
  const int64_t datarows = techniquetable.rowheaders.hi();
  const int64_t products = datarows / 2;
  comparenames(techniquetable, products, targettable, "target", log);
  comparenames(techniquetable, products, resourcetable, "stock", log);
  if (datarows % 2 == 1) {
    log.add(warninglog::kind::names,
            techniquetable.tree.source() + ": warning: the technique table has " +
                std::to_string(datarows) + " data rows, an odd number: its last row, " +
                shownname(headername(techniquetable.tree, techniquetable.rowheaders[datarows])) +
                ", is ignored");
  }
}

}  // namespace ostrel
