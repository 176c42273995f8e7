#include <cstring>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

bool dropbody(csvtree& tree) {
  if (tree.empty()) return false;
  auto& kinds = tree.kinds_;
  auto& values = tree.values_;
  std::vector<unsigned char>& texts = tree.texts_;
  const size_t nodes = kinds.size();

  // Nodes and texts are kept in file order and each moves only down in its
  // store (a kept node's new number is at most its old one, likewise a kept
  // text's offset), so both are compacted in place, front to back.  A node
  // is read whole before anything is written over it.
  size_t w = 1;         // the next node number to keep
  size_t textend = 1;   // the end of the texts kept so far (offset 0 is node 0's)
  auto keep = [&](size_t r) {
    const cellkind kind = kinds[r];
    uint32_t value = values[r];
    if (kind == cellkind::alpha && value != 0) {
      const size_t length = 1 + static_cast<size_t>(texts[value]);
      std::memmove(texts.data() + textend, texts.data() + value, length);
      value = static_cast<uint32_t>(textend);
      textend += length;
    }
    kinds[w] = kind;
    values[w] = value;
    return static_cast<cellref>(w++);
  };

  // The first row whole: its numbers do not change.
  const cellref root = tree.root_;
  cellref row = values[root];  // the second row's head, read before it is kept
  keep(root);
  for (size_t r = root + 1; r < nodes && kinds[r] != cellkind::linestart; ++r) keep(r);
  cellref lasthead = root;
  // Then each further row's head and its first cell (every row has one).
  while (row != nocell) {
    const cellref nextrow = values[row];
    const cellref head = keep(row);
    values[lasthead] = head;
    if (row + 1 < nodes && kinds[row + 1] != cellkind::linestart) keep(row + 1);
    lasthead = head;
    row = nextrow;
  }
  values[lasthead] = nocell;

  const bool dropped = w != nodes;
  kinds.resize(w);
  values.resize(w);
  texts.resize(textend);
  // A store is copied to one of its new size only when that gives back a
  // good part of it: a tree of headers alone (a body kept apart) stays.
  if (kinds.capacity() > 2 * kinds.size()) kinds.shrink_to_fit();
  if (values.capacity() > 2 * values.size()) values.shrink_to_fit();
  if (texts.capacity() > 2 * texts.size()) texts.shrink_to_fit();
  if (tree.bodyapart_) {
    tree.body_ = sparsebody();
    tree.bodytaken_ = true;
  }
  // Only body cells are misread numbers; their texts stay with their places.
  for (cellplace& place : tree.misreadnumbers_) place.cell = nocell;
  return dropped;
}

}  // namespace ostrel
