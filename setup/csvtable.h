// A loaded input table: its cell tree, headers and body.
#ifndef OSTREL_SETUP_CSVTABLE_H_
#define OSTREL_SETUP_CSVTABLE_H_

#include <stdexcept>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "csvfilereader/csvfilereader.h"

namespace ostrel {

// One loaded input table: its cell tree, its row headers (the first cell of
// every row after the first), its column headers (the first row's cells from
// the second on) and its numeric body (left empty when only checked, see
// tablebody).
struct csvtable {
  csvtree tree;
  array1<cellref> rowheaders;
  array1<cellref> colheaders;
  array2<float> data;
};

// What maketable makes of a table's body.
enum class tablebody {
  matrix,  // the data matrix
  // Only the checks getdatamatrix makes; `data` stays empty, and the body is
  // read from the tree, or taken from it when the tree holds it apart (as
  // setupproblem does with the technique table).
  checked,
};

// Fills `table` from a parsed, non-empty tree: its header arrays and, as
// `body` says, its data matrix.  Throws rangecheckerror or notenoughmemory as
// getdatamatrix does, either way.
void maketable(csvtree tree, csvtable& table, tablebody body = tablebody::matrix);

// Drops the body of `table`'s tree (see dropbody) once it has been read,
// and takes its row headers again: the headers stay, as texts and numbers,
// and so do the places of misread numbers.
void keepheadersonly(csvtable& table);

}  // namespace ostrel

#endif  // OSTREL_SETUP_CSVTABLE_H_
