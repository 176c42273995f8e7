#include <utility>

#include "setup/csvtable.h"

namespace ostrel {

void maketable(csvtree tree, csvtable& table, tablebody body) {
  table.tree = std::move(tree);
  table.rowheaders = getrowheaders(table.tree);
  table.colheaders = getcolheaders(table.tree);
  if (body == tablebody::matrix) {
    table.data = getdatamatrix(table.tree);
  } else {
    checkdatamatrix(table.tree);
    table.data = array2<float>();
  }
}

void keepheadersonly(csvtable& table) {
  if (!dropbody(table.tree)) return;
  // The old headers go first: for a table of many rows they are large.
  table.rowheaders = array1<cellref>();
  table.rowheaders = getrowheaders(table.tree);
}

}  // namespace ostrel
