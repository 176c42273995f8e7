#include <utility>

#include "common/progress.h"
#include "program/rf.h"
#include "warnings/warnings.h"

namespace ostrel {

loadfailure::loadfailure(const std::string& p)
    : std::runtime_error("error opening or parsing file " + p), path(p) {}

void rf(int i, const std::vector<std::string>& args, csvtable& table) {
  // args[0] is the program's own name; a missing argument is the empty path.
  std::string path = static_cast<size_t>(i) < args.size() ? args[static_cast<size_t>(i)] : std::string();
  // The technique table, which may be large, keeps its body apart by its
  // nonzero cells, for the model to be made from, and is only checked here;
  // the others are a row or two.
  if (progressreporter* p = progressdue()) p->show("reading " + path);
  csvtree tree = parsecsvfile(path, i == 1 ? treeform::columns : treeform::whole);
  if (tree.empty()) throw loadfailure(path);
  warnparsestop(tree);
  warnlongheader(tree, i);
  maketable(std::move(tree), table, i == 1 ? tablebody::checked : tablebody::matrix);
}

}  // namespace ostrel
