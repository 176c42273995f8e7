#include <utility>

#include "driver/csvtable.h"
#include "driver/warnings.h"

namespace ostrel {

loadfailure::loadfailure(const std::string& p)
    : std::runtime_error("error opening or parsing file " + p), path(p) {}

void rf(int i, const std::vector<std::string>& args, csvtable& table) {
  // args[0] is the program's own name; a missing argument is the empty path.
  std::string path = static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)] : std::string();
  // The technique table, which may be large, keeps its body apart, for the
  // technique array to take over, and is only checked here; the others are
  // a row or two.
  csvtree tree = parsecsvfile(path, i == 1 ? treeform::columns : treeform::whole);
  if (tree.empty()) throw loadfailure(path);
  warnparsestop(tree);
  maketable(std::move(tree), table, i == 1 ? tablebody::checked : tablebody::matrix);
}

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
