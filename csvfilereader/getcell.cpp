#include "csvfilereader/csvfilereader.h"

namespace ostrel {

cellref getcell(const csvtree& tree, cellref p, int64_t r, int64_t c) {
  // Down the rows: r counts down to 1, or walks off the end when below 1.
  for (; r != 1; --r) {
    if (p == nocell || tree.cell(p).kind != cellkind::linestart) return nocell;
    p = tree.cell(p).nextrow;
  }
  if (p == nocell) return nocell;
  if (tree.cell(p).kind == cellkind::linestart) p = tree.cell(p).next;
  // Along the row, the same way.
  for (; c != 1 && p != nocell; --c) p = tree.cell(p).next;
  return p;
}

}  // namespace ostrel
