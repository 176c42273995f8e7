// The CSV table reader: loads one CSV file into a tree of cells and reads the
// tree back as a table with one header row and one header column.
//
// Input is bytes, one character each (no decoding).  Double quote, comma,
// line feed, byte 26, blank and carriage return are the special bytes; a
// field is quoted (always text) or bare (a number when its first byte is a
// digit, else text).  The grammar never fails: it stops at the first byte it
// does not expect and keeps what it read until then.
#ifndef OSTREL_CSVFILEREADER_CSVFILEREADER_H_
#define OSTREL_CSVFILEREADER_CSVFILEREADER_H_

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/advisehugepages.h"
#include "common/checkedarray.h"

namespace ostrel {

// Files of this many bytes or more are refused.
constexpr int64_t kMaxFileSize = 31457280;

// The six symbols of the lexer, in this order (the order is their numbering).
enum class symbol : uint8_t { fdsym, fssym, rssym, eofsym, space, any };

// A set of symbols: bit n stands for the symbol numbered n.
using symbolset = uint8_t;
constexpr symbolset symbolbit(symbol s) { return static_cast<symbolset>(1u << static_cast<unsigned>(s)); }

// The byte classification table: charclass[b] is the symbol of byte b.
extern const symbol charclass[256];

enum class cellkind : uint8_t { linestart, numeric, alpha };

// A reference to a node of a csvtree; nocell is the empty reference.
using cellref = uint32_t;
constexpr cellref nocell = 0;

// One node of the tree: a row head (linestart), a number cell or a text cell.
// The tree does not store nodes in this form (see csvtree); csvtree::cell
// builds one on request.
struct csvcell {
  cellref next = nocell;  // row head: the row's first cell; cell: the cell to its right
  cellkind kind = cellkind::alpha;
  union {
    cellref nextrow;  // linestart: the head of the next row, nocell in the last row
    float number;     // numeric: the cell's value
    uint32_t text;    // alpha: where the text lies in the tree's text store
  };
  csvcell() : nextrow(nocell) {}
};

// Where and why the grammar stopped before the end of the data.
struct parsestop {
  bool early = false;     // true when bytes were left unread
  bool atbyte26 = false;  // the stop was at byte 26, which ends data by design
  // The data ended inside a quoted field: that field keeps the text read up
  // to the end of the data and is the tree's last cell.  Nothing is unread.
  bool unclosedquote = false;
  // 1-based line and column (in bytes) of the byte that stopped the grammar
  // when early, of the field's opening quote when unclosedquote; else 0.
  int64_t line = 0;
  int64_t column = 0;
  symbol found = symbol::eofsym;  // the symbol of the byte that stopped it
  uint8_t byte = 0;               // that byte itself, when early
};

// Where a cell's field begins in the file: 1-based line and byte column (of
// the opening quote for a quoted field), whether the field was quoted, and
// the cell's text, which outlives the cell when the body is dropped.
struct cellplace {
  cellref cell = nocell;  // nocell once the cell is dropped or set apart
  uint32_t line = 0;
  uint32_t column = 0;
  bool quoted = false;
  std::string text;
};

// A number written so that it reads as text (and so as 0 in the body).
struct misreadnumber {
  float value = 0.0f;   // what it stands for
  bool negative = false;  // it begins with a minus, which no number can
  std::string written;  // how to write it, or its magnitude, to read as a number
};

// A header cell (a cell of the first row after the corner, or the first
// cell of a later row) that is a number, its field beginning with a digit,
// but is written otherwise than appendnumber writes that number back (a
// carriage return that ends the field aside): a name such as 01_bread,
// which the report shows as 1, or 1.5, shown as 1.500000; not 7 or 7\r.
struct misreadname {
  uint32_t line = 0;    // 1-based line and byte column where the field begins
  uint32_t column = 0;
  float value = 0.0f;   // the cell's number
  std::string text;     // the field's bytes, at most 255, with any carriage return that ends it
};

// Misread names whose place a tree keeps; it counts the rest.
constexpr size_t kMisreadNamesKept = 16;

// Whether `text` is a number but for how it is written: one or more leading
// blanks, one leading sign, a point with no digit before it (".5" for 0.5),
// or nothing at all (it was quoted); trailing blanks and carriage returns are
// allowed.  A zero is not a misread number: it reads as 0 either way.
bool findmisreadnumber(std::string_view text, misreadnumber& found);

// Misread numbers whose place a tree keeps; it counts the rest.
constexpr size_t kMisreadNumbersKept = 32;

// An allocator whose resize leaves new elements of a trivial type
// uninitialised: the parser sizes the node stores to an upper bound first and
// writes every node it keeps, so zeroing them first would be a wasted pass.
template <typename T>
struct uninitialisedallocator : std::allocator<T>, defaultinitconstruct {
  template <typename U>
  struct rebind {
    using other = uninitialisedallocator<U>;
  };
  uninitialisedallocator() = default;
  template <typename U>
  uninitialisedallocator(const uninitialisedallocator<U>&) {}
};

// How a tree holds its body: the cells after the first of every row after
// the first.
enum class treeform {
  whole,  // as nodes, like every other cell
  // Apart from the nodes, row by row by the cells that are not +0.0, as the
  // values getdatamatrix gives (see csvtree::bodyapart): for a table whose
  // body goes straight into a model held by its non-zeros.  Every row keeps its head and first
  // cell as nodes, the first row all its cells, and the tree notes the first
  // body row longer than the first row, so that the table view (headers,
  // checkdatamatrix, getdatamatrix, bodyreader) gives what it gives for the
  // whole tree; getcell and printcsv see only the nodes.  When the columns
  // could take more room than the file bounds a full table to (rows much
  // shorter than the first, line feeds in quotes), the tree is made whole
  // instead.
  columns,
};

// A table's body held by its cells whose value is not +0.0 (so -0.0 is kept,
// and every NaN): body row i (1..rows) holds the entries rowstart[i - 1] ..
// rowstart[i] - 1, columns (1..cols) strictly upwards, each the value
// getdatamatrix gives at [i, column].  A body without columns holds no rows
// (rows is 0 and rowstart empty).  Offsets take 4 bytes: a body is set apart
// only from a text of fewer than 2^32 bytes, which holds fewer cells.
struct sparsebody {
  int64_t rows = 0;
  int64_t cols = 0;
  std::vector<uint32_t> rowstart;  // rows + 1 entries, rowstart[0] = 0
  std::vector<int32_t> column;
  std::vector<float> value;
};

// A parsed table.  Owns all its cells and texts; cellrefs index into it.
// The root is the head of the first row, nocell for an empty tree (which is
// what a failed load gives).
//
// Nodes are numbered in file order: the first row head is node 1, then that
// row's cells left to right, then the next row head, and so on; every row
// has at least one cell.  So the node after a row head is its first cell,
// and the node after a cell is the cell to its right unless it is a row head
// (or there is none).  The `next` links are therefore not stored: a node is
// a kind byte and one 4-byte value (a row head's nextrow, a number's bits or
// a text's offset), 5 bytes in all.  Node 0 is an empty text that no row
// holds; its next is nocell.
class csvtree {
 public:
  csvtree();

  bool empty() const { return root_ == nocell; }
  cellref root() const { return root_; }
  // Node r whole, built from the stores: a copy, not a view into the tree.
  csvcell cell(cellref r) const;
  // The parts of node r one at a time, for walks that need one or two.
  cellkind kind(cellref r) const { return kinds_[r]; }
  // The node after r in its row (a row head's first cell), nocell at its end.
  cellref next(cellref r) const {
    cellref n = r + 1;
    return n < kinds_.size() && kinds_[n] != cellkind::linestart ? n : nocell;
  }
  // REQUIRES: r is a row head.
  cellref nextrow(cellref r) const { return values_[r]; }
  // The number of cells of the row whose head is r: they are the nodes
  // between it and the next row's head (or the end of the tree).
  // REQUIRES: r is a row head.
  int64_t rowlength(cellref r) const {
    const cellref end = values_[r] != nocell ? values_[r] : static_cast<cellref>(kinds_.size());
    return static_cast<int64_t>(end) - static_cast<int64_t>(r) - 1;
  }
  // REQUIRES: r is a number cell.
  float number(cellref r) const { return std::bit_cast<float>(values_[r]); }
  // The text of an alpha cell, as bytes (at most 255).
  std::string_view text(cellref r) const;

  // The file the tree was read from, for messages.
  const std::string& source() const { return source_; }
  const parsestop& stop() const { return stop_; }

  // The body cells (rows after the first, cells after the first) that are
  // texts holding a misread number: the places of the first
  // kMisreadNumbersKept of them, in file order, and how many there are.
  const std::vector<cellplace>& misreadnumbers() const { return misreadnumbers_; }
  int64_t misreadnumbercount() const { return misreadnumbercount_; }

  // The header cells that are misread names: the places of the first
  // kMisreadNamesKept of them, in file order, and how many there are.
  // dropbody keeps them.
  const std::vector<misreadname>& misreadnames() const { return misreadnames_; }
  int64_t misreadnamecount() const { return misreadnamecount_; }

  // Bytes held by the tree's nodes, texts and kept places.
  size_t memoryusage() const;
  size_t cellcount() const { return kinds_.size() - 1; }

  // Whether the body is held apart from the nodes (treeform::columns):
  // then the rows after the first have one node cell each, and the body
  // values are read with bodyvalue, or taken out with takebody.
  bool bodyapart() const { return bodyapart_; }
  // With the body apart, the first body row (1-based, 0 for none) longer
  // than the first row, and its number of cells.
  int64_t longrow() const { return longrow_; }
  int64_t longrowlength() const { return longrowlength_; }
  // REQUIRES: bodyapart() and the body not taken; 1 <= i <= rows - 1 and
  // 1 <= j <= cols - 1.  The value getdatamatrix gives at [i, j].
  float bodyvalue(int64_t i, int64_t j) const;
  // REQUIRES: bodyapart() and the body not taken; 1 <= i <= rows - 1.
  // Writes body row i, as getdatamatrix gives it, into values[0..cols-2].
  void bodyrow(int64_t i, float* values) const;
  // Whether takebody has taken the body.
  bool bodytaken() const { return bodytaken_; }
  // REQUIRES: bodyapart() and the body not taken.  Moves the body out, its
  // rows 1..rows-1 and columns 1..cols-1.  The tree keeps its headers and
  // its long row.
  sparsebody takebody();

 private:
  friend class csvparser;
  friend bool dropbody(csvtree& tree);
  // Node r is kinds_[r] and values_[r]; both stores always have one size.
  std::vector<cellkind, uninitialisedallocator<cellkind>> kinds_;
  std::vector<uint32_t, uninitialisedallocator<uint32_t>> values_;
  std::vector<unsigned char> texts_;  // each text: a length byte, then its bytes
  std::vector<cellplace> misreadnumbers_;
  int64_t misreadnumbercount_ = 0;
  std::vector<misreadname> misreadnames_;
  int64_t misreadnamecount_ = 0;
  cellref root_ = nocell;
  std::string source_;
  parsestop stop_;
  // The body apart (treeform::columns), by its cells that are not +0.0.
  bool bodyapart_ = false;
  bool bodytaken_ = false;
  sparsebody body_;
  int64_t longrow_ = 0;
  int64_t longrowlength_ = 0;
};

inline csvcell csvtree::cell(cellref r) const {
  csvcell c;
  c.next = next(r);
  c.kind = kinds_[r];
  switch (c.kind) {
    case cellkind::linestart: c.nextrow = values_[r]; break;
    case cellkind::numeric: c.number = std::bit_cast<float>(values_[r]); break;
    case cellkind::alpha: c.text = values_[r]; break;
  }
  return c;
}

// Reads the file named `path` whole and parses it.  A regular file is sized
// and read in one read; a pipe, FIFO or character device (/dev/stdin, a
// process substitution) is read to its end in as many reads as it takes,
// holding at most kMaxFileSize bytes.  Either way the same bytes give the
// same tree.  Reads and opens interrupted by a signal are tried again.
// Returns an empty tree when the file cannot be opened (missing, a
// directory, no permission, an empty path) or is of another kind (a block
// device), is kMaxFileSize bytes or longer (a pipe is refused once that many
// bytes have arrived, the rest unread), cannot be read whole (a read error,
// or a regular file that gives fewer bytes than its size), or holds no row
// once a trailing empty row is dropped.
// `form` says how the tree holds the body.
csvtree parsecsvfile(const std::string& path, treeform form = treeform::whole);

// Parses bytes held in memory as parsecsvfile parses a file's contents
// (`source` names them in messages).  Empty tree when no row is left, and,
// as for a file, when there are kMaxFileSize bytes or more.
csvtree parsecsvbytes(std::string_view bytes, const std::string& source = "",
                      treeform form = treeform::whole);

// rowcount of the tree: the number of rows (0 for an empty tree).
int64_t rowcount(const csvtree& tree);
// colcount of the tree: the number of cells of the first row, corner included.
int64_t colcount(const csvtree& tree);

// The first cell of every row after the first: bounds [1..rows-1].
array1<cellref> getrowheaders(const csvtree& tree);
// The cells of the first row from the second on: bounds [1..cols-1].
array1<cellref> getcolheaders(const csvtree& tree);
// The body: [i, j] is the number of the cell in row i+1, position j+1; a text
// cell, or a cell a short row lacks, gives 0.0.  Throws rangecheckerror
// (naming the file, the row and the cell counts) for a row longer than the
// first, and notenoughmemory when the matrix would not fit.
array2<float> getdatamatrix(const csvtree& tree);

// Drops every cell of `tree` but the ones its header arrays are made of: the
// whole first row, and the head and first cell of every other row.  The
// tree keeps its rows, so rowcount stays, but every row after the first is
// left with one cell: the body is gone.  Cells of the first row keep their
// references; the other rows' heads and first cells are renumbered, so row
// headers taken before are stale and getrowheaders must be asked again.
// The places of misread numbers keep their texts, with their cell nocell.
// For a caller that has read the body and needs only the headers from then
// on: the nodes and texts of the body, and the body set apart, are given
// back.  Returns whether any cell was dropped (and so rows renumbered).
bool dropbody(csvtree& tree);

// Throws what getdatamatrix throws for `tree`, and nothing otherwise, without
// making the matrix: for a reader that takes the body row by row instead.
void checkdatamatrix(const csvtree& tree);

// The body of a tree row by row, each row as getdatamatrix lays it out, for
// a caller that arranges it another way and need not hold the matrix too.
// The tree must outlive the reader.  Throws rangecheckerror when the tree's
// body was taken (takebody).
class bodyreader {
 public:
  explicit bodyreader(const csvtree& tree);

  // Body rows and columns: the bounds getdatamatrix gives.
  int64_t rows() const { return rows_; }
  int64_t cols() const { return cols_; }

  // Writes the next body row into values[0 .. cols()-1] and returns true;
  // returns false once every row has been read.  Throws rangecheckerror as
  // getdatamatrix does at a row longer than the first.
  bool next(float* values);

 private:
  const csvtree& tree_;
  int64_t rows_ = 0;
  int64_t cols_ = 0;
  int64_t read_ = 0;  // rows read so far
  cellref row_;       // the head of the next row to read, nocell after the last
};

// The cell in row r, position c, both counted from 1 from the row head `p` on
// (header row and column included); nocell when there is none.
cellref getcell(const csvtree& tree, cellref p, int64_t r, int64_t c);

// Writes `p` and everything after it as CSV: texts in double quotes, whole
// numbers as integers, other numbers with six decimals, rows separated by
// line ends (none after the last).  Bytes from 128 on are written as UTF-8.
void printcsv(std::FILE* f, const csvtree& tree, cellref p);

// Whether x holds a whole number within the 32-bit integer range.
bool isint(float x);

// Appends `x` as printcsv and headertext write a number: a whole number
// (isint) as an integer, any other in fixed point with six decimals.
void appendnumber(std::string& out, float x);

// The text of a header cell as the report writes it: a text cell's bytes in
// UTF-8, a number cell as printcsv writes a number.
std::string headertext(const csvtree& tree, cellref r);

// Appends byte string `bytes` to `out` with every byte from 128 on turned into
// its two-byte UTF-8 form.
void appendutf8(std::string& out, std::string_view bytes);

}  // namespace ostrel

#endif  // OSTREL_CSVFILEREADER_CSVFILEREADER_H_
