// Loading the three input tables named on the command line.
#ifndef OSTREL_DRIVER_CSVTABLE_H_
#define OSTREL_DRIVER_CSVTABLE_H_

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

// A table could not be loaded.  what() is the whole line the program prints.
class loadfailure : public std::runtime_error {
 public:
  explicit loadfailure(const std::string& path);
  std::string path;
};

// Loads the file named by command-line argument `i` (1-based; a missing
// argument gives the empty path) into `table`.  Throws loadfailure when the
// file cannot be loaded, rangecheckerror or notenoughmemory when its body
// cannot be made into a matrix.
void rf(int i, const std::vector<std::string>& args, csvtable& table);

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

#endif  // OSTREL_DRIVER_CSVTABLE_H_
