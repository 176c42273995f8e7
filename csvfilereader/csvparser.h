// The parse of one CSV text: a lexer over its bytes and the grammar that
// builds the cell tree from the lexer's symbols.  One object per parse.
#ifndef OSTREL_CSVFILEREADER_CSVPARSER_H_
#define OSTREL_CSVFILEREADER_CSVPARSER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

// How a parser reads.  Both forms build the same tree, bit for bit, with the
// same stop and the same store sizes.
enum class parseform {
  // Fields that are plain decimal numbers are taken whole (one-digit fields
  // four at a time), quoted runs are copied in one piece, the separators are
  // counted sixteen bytes at a time.
  fast,
  // One symbol at a time exactly as the grammar is written, every number
  // through strtof: what the fast form is tested against.
  plain,
};

class csvparser {
 public:
  // Will parse `bytes` into the new tree `tree`, which is named `source`.
  // REQUIRES: bytes.size() < kMaxFileSize.
  // `shape` says how the tree is to hold the body.
  csvparser(std::string_view bytes, const std::string& source, csvtree& tree,
            parseform form = parseform::fast, treeform shape = treeform::whole);

  // Runs the grammar over the whole text, drops a trailing empty row and
  // records where the grammar stopped.
  void parse();

 private:
  // Lexer.  The current byte is data_[position_]; position_ == size_ stands
  // for the position past the last byte, where the symbol is always eofsym.

  /// Empties root_, currentrow_ and currentcell_ and goes to the first byte.
  void initialise();
  /// The symbol at the current position.
  symbol thetoken() const;
  /// Whether the current symbol is `s`; does not move.
  bool peek(symbol s) const;
  /// Whether the current symbol is in `set`; does not move.
  bool isoneof(symbolset set) const;
  /// Moves to the next byte, never past the end of the data.
  void nextsymbol();
  /// If the current symbol is `s`, moves past it and returns true.
  bool have(symbol s);
  /// If the current symbol is in `set`, moves past it and returns true.
  bool haveoneof(symbolset set);

  // Grammar.  It never fails: it stops at the first symbol it does not
  // expect, and the tree keeps what was read until then.

  /// The whole text: a first record, then one record after every line feed.
  void parsewholefile();
  /// Makes the first row head and parses the first record into it.
  void parseheader();
  /// Makes a new row head below the current row and makes it current.
  void startrow();
  /// One record: fields separated by commas.
  void parserecord();
  /// One field: quoted when it starts with a double quote, else bare.
  void parsefield();
  /// If the field at the current position is a plain decimal number (digits,
  /// an optional point and digits, an optional exponent, and nothing else),
  /// takes it and every further one that follows a comma, as parsefield and
  /// have(fssym) would: makes their number cells, moves to the byte that ends
  /// the last one and returns true.  Else returns false and does not move.
  bool takeplainnumbers();
  /// A quoted field whose opening quote was accepted: always text.
  void parsedelimitedfield();
  /// Adds the current byte to the quoted field's text (up to 255) and moves on.
  void appendcurrentchar();
  /// An unquoted field: empty text, a number or a text.
  void parsebarefield();
  /// An unquoted field with no bytes: an empty text cell.
  void emptyfield();
  /// Starts a field at the current position: appends its cell to the row.
  void markbegin();
  /// Ends an unquoted field at the current position and resolves it.
  void markend();
  /// A number when the field's first byte is a digit, else a text.
  void resolvetoken();
  /// Makes the current cell a number from the field's first 80 bytes.
  void resolvedigits();
  /// Makes the current cell a text of the field's first 79 bytes.
  void resolvealpha();
  /// Makes the current cell a text cell holding `text` (at most 255 bytes).
  void setalpha(std::string_view text);
  /// Drops the last row when it is nothing but one empty field (or no
  /// field); `r` is the link to the first row head to look at.
  void removetrailingnull(cellref& r);
  /// Whether `c` is an empty text that is alone in its row.
  bool onlynulls(cellref c) const;

  /// Makes a node of kind `kind` (value 0) after the last one made and
  /// returns it.  Nodes are only ever made in file order.
  cellref newcell(cellkind kind);
  /// Makes room for more nodes than the stores were sized for: a guard only,
  /// since the constructor's bound holds for every input.  Kept out of line,
  /// off the path that makes nodes.
  [[gnu::noinline]] void growstores();
  /// Counts the current cell, holding `text` from a field that begins at
  /// byte `at`, when it is a body cell holding a misread number, and keeps
  /// its place while fewer than kMisreadNumbersKept are kept.
  void notemisreadnumber(std::string_view text, size_t at, bool quoted);
  /// Counts the current cell, a number from the unquoted field that ends at
  /// tokenend_, when it is a header cell holding a misread name, and keeps
  /// its place while fewer than kMisreadNamesKept are kept.
  void notemisreadname();
  /// Turns the byte offsets of the kept places of misread numbers and
  /// misread names into lines and columns.
  void placemisreadnumbers();
  /// With treeform::columns, once the row whose head is `head` is complete
  /// (its last cell is the last node made): keeps its body cells that are
  /// not +0.0 in the tree's sparse body and drops them and their texts from
  /// the stores.  The first call decides whether the body is set apart at
  /// all.
  void setrowapart(cellref head);
  /// Fills in the tree's parsestop from where the grammar ended.
  void recordstop();
  /// The 1-based line and column of byte `at`.
  void locate(size_t at, int64_t& line, int64_t& column) const;

  const unsigned char* data_;
  size_t size_;
  bool plain_;
  bool apart_;             // treeform::columns asked for
  bool decided_ = false;   // whether the body is set apart has been decided
  size_t linefeeds_ = 0;   // of the whole text: no more body rows than this
  int64_t bodyrows_ = 0;   // body rows set apart so far
  // The current row's first text cell after its first cell, or nocell: a
  // row without one is set apart by copying its values whole.
  cellref rowtext_ = nocell;
  size_t position_ = 0;
  size_t tokenstart_ = 0;  // first byte of the current field
  size_t tokenend_ = 0;    // the byte that ended the current unquoted field
  csvtree& tree_;
  cellref root_ = nocell;
  cellref currentrow_ = nocell;
  cellref currentcell_ = nocell;
  // The nodes made so far, node 0 included.  The stores are sized to an
  // upper bound during the parse and cut to this at its end.
  size_t nodes_ = 1;

  // The byte offset of each kept misread number, in the same order.
  std::vector<uint32_t> misreadoffsets_;
  // The byte offset of each kept misread name, in the same order.
  std::vector<uint32_t> misreadnameoffsets_;

  // The text of the quoted field being read: its first 255 bytes.
  unsigned char fieldtext_[255];
  size_t fieldlength_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_CSVFILEREADER_CSVPARSER_H_
