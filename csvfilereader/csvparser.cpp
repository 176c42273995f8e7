#include "csvfilereader/csvparser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/advisehugepages.h"
#include "csvfilereader/numberconversion.h"

namespace ostrel {

namespace {

constexpr symbolset kQuotedset = symbolbit(symbol::fssym) | symbolbit(symbol::rssym) |
                                 symbolbit(symbol::eofsym) | symbolbit(symbol::space) |
                                 symbolbit(symbol::any);
constexpr symbolset kEndset =
    symbolbit(symbol::fssym) | symbolbit(symbol::rssym) | symbolbit(symbol::eofsym);
constexpr symbolset kBareset = symbolbit(symbol::space) | symbolbit(symbol::any);

// A numeric field is converted from at most this many bytes.
constexpr size_t kNumberBytes = 80;
// A bare text field keeps at most this many bytes.
constexpr size_t kBareTextBytes = 79;
// A quoted field's doubled quote stands for one quote only while the text is
// shorter than this; from then on the first quote of a pair closes the field.
constexpr size_t kDoubledQuoteLimit = 80;
// A text holds at most this many bytes; its length is one byte.
constexpr size_t kTextBytes = 255;

// bareset is exactly the symbols from space on, which lets the scan of a bare
// field test one comparison per byte.
static_assert(symbol::space < symbol::any && symbol::any == static_cast<symbol>(5));
static_assert(kBareset == (symbolbit(symbol::space) | symbolbit(symbol::any)));

bool isbarebyte(unsigned char b) { return charclass[b] >= symbol::space; }

}  // namespace

csvparser::csvparser(std::string_view bytes, const std::string& source, csvtree& tree)
    : data_(reinterpret_cast<const unsigned char*>(bytes.data())),
      size_(bytes.size()),
      tree_(tree) {
  tree_.source_ = source;
  // Every row is a head and one cell more than it has commas, and every text
  // a length byte and at most its field's bytes, so these counts bound the
  // stores from above (quoted commas and line feeds only make them larger):
  // the stores never grow by copying during the parse.
  size_t commas = 0;
  size_t linefeeds = 0;
  for (size_t i = 0; i < size_; ++i) {
    commas += data_[i] == ',';
    linefeeds += data_[i] == '\n';
  }
  size_t rows = linefeeds + 1;
  size_t fields = rows + commas;
  tree_.kinds_.reserve(1 + rows + fields);
  tree_.values_.reserve(1 + rows + fields);
  tree_.texts_.reserve(1 + fields + size_);
  advisehugepages(tree_.kinds_.data(), tree_.kinds_.capacity() * sizeof(cellkind));
  advisehugepages(tree_.values_.data(), tree_.values_.capacity() * sizeof(uint32_t));
}

void csvparser::parse() {
  initialise();
  parsewholefile();
  recordstop();
  removetrailingnull(root_);
  tree_.root_ = root_;
  placemisreadnumbers();
  // The reserve above is an upper bound; give back a store that used less
  // than half of it (for a table of numbers, nearly all of the text store).
  if (tree_.kinds_.capacity() > 2 * tree_.kinds_.size()) tree_.kinds_.shrink_to_fit();
  if (tree_.values_.capacity() > 2 * tree_.values_.size()) tree_.values_.shrink_to_fit();
  if (tree_.texts_.capacity() > 2 * tree_.texts_.size()) tree_.texts_.shrink_to_fit();
}

// Lexer.

void csvparser::initialise() {
  root_ = nocell;
  currentrow_ = nocell;
  currentcell_ = nocell;
  position_ = 0;
}

symbol csvparser::thetoken() const {
  return position_ < size_ ? charclass[data_[position_]] : symbol::eofsym;
}

bool csvparser::peek(symbol s) const { return thetoken() == s; }

bool csvparser::isoneof(symbolset set) const { return (symbolbit(thetoken()) & set) != 0; }

void csvparser::nextsymbol() {
  if (position_ < size_) ++position_;
}

bool csvparser::have(symbol s) {
  if (!peek(s)) return false;
  nextsymbol();
  return true;
}

bool csvparser::haveoneof(symbolset set) {
  if (!isoneof(set)) return false;
  nextsymbol();
  return true;
}

// Grammar.

void csvparser::parsewholefile() {
  parseheader();
  while (have(symbol::rssym)) {
    startrow();
    parserecord();
  }
}

void csvparser::parseheader() {
  cellref row = newcell(cellkind::linestart);
  root_ = row;
  currentrow_ = row;
  currentcell_ = row;
  parserecord();
}

void csvparser::startrow() {
  cellref row = newcell(cellkind::linestart);
  tree_.values_[currentrow_] = row;  // the current row's nextrow
  currentrow_ = row;
  currentcell_ = row;
}

void csvparser::parserecord() {
  parsefield();
  while (have(symbol::fssym)) parsefield();
}

void csvparser::parsefield() {
  if (have(symbol::fdsym)) {
    parsedelimitedfield();
  } else {
    parsebarefield();
  }
}

void csvparser::parsedelimitedfield() {
  markbegin();
  fieldlength_ = 0;
  for (;;) {
    // Every byte up to the next double quote belongs to the field, byte 26
    // included.  Same as: while (isoneof(kQuotedset)) appendcurrentchar();
    // but copying the run in one piece (bytes past the 255th are dropped).
    static_assert(kQuotedset == static_cast<symbolset>(0x3f & ~symbolbit(symbol::fdsym)));
    const unsigned char* from = data_ + position_;
    const void* quote = std::memchr(from, '"', size_ - position_);
    size_t stop = quote != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(quote) - data_)
                                   : size_;
    size_t kept = std::min(stop - position_, kTextBytes - fieldlength_);
    std::memcpy(fieldtext_ + fieldlength_, from, kept);
    fieldlength_ += kept;
    position_ = stop;
    if (position_ == size_) {
      // No closing quote: the field and the data end here.
      tree_.stop_.unclosedquote = true;
      locate(tokenstart_ - 1, tree_.stop_.line, tree_.stop_.column);
      break;
    }
    have(symbol::fdsym);
    bool more = fieldlength_ < kDoubledQuoteLimit && peek(symbol::fdsym);
    if (!more) break;
    appendcurrentchar();  // the second quote of the pair stands for one quote
  }
  std::string_view text(reinterpret_cast<const char*>(fieldtext_), fieldlength_);
  setalpha(text);
  notemisreadnumber(text, tokenstart_ - 1, true);
}

void csvparser::appendcurrentchar() {
  if (fieldlength_ < kTextBytes) fieldtext_[fieldlength_++] = data_[position_];
  nextsymbol();
}

void csvparser::parsebarefield() {
  if (isoneof(kEndset)) {
    emptyfield();
    return;
  }
  markbegin();
  // Same as: while (haveoneof(kBareset)) {}
  while (position_ < size_ && isbarebyte(data_[position_])) ++position_;
  markend();
}

void csvparser::emptyfield() {
  markbegin();
  setalpha(std::string_view());
}

void csvparser::markbegin() {
  tokenstart_ = position_;
  // Appended right after the row head or the row's last cell, which links
  // it into the row (see csvtree); resolved to its kind at the field's end.
  currentcell_ = newcell(cellkind::alpha);
}

void csvparser::markend() {
  tokenend_ = position_;
  resolvetoken();
}

void csvparser::resolvetoken() {
  unsigned char first = data_[tokenstart_];
  if (first >= '0' && first <= '9') {
    resolvedigits();
  } else {
    resolvealpha();
  }
}

void csvparser::resolvedigits() {
  tree_.kinds_[currentcell_] = cellkind::numeric;
  // The number's text is the field's first 80 bytes.  A shorter field's text
  // would also hold the byte that ended it, but a comma, line feed, quote or
  // byte 26 never extends a number, so it is left out.
  size_t length = std::min(tokenend_ - tokenstart_, kNumberBytes);
  float number = convertnumber(reinterpret_cast<const char*>(data_ + tokenstart_), length);
  tree_.values_[currentcell_] = std::bit_cast<uint32_t>(number);
}

void csvparser::resolvealpha() {
  size_t length = std::min(tokenend_ - tokenstart_, kBareTextBytes);
  std::string_view text(reinterpret_cast<const char*>(data_ + tokenstart_), length);
  setalpha(text);
  notemisreadnumber(text, tokenstart_, false);
}

void csvparser::setalpha(std::string_view text) {
  std::vector<unsigned char>& store = tree_.texts_;
  tree_.kinds_[currentcell_] = cellkind::alpha;
  tree_.values_[currentcell_] = static_cast<uint32_t>(store.size());
  store.push_back(static_cast<unsigned char>(text.size()));
  store.insert(store.end(), text.begin(), text.end());
}

void csvparser::removetrailingnull(cellref& r) {
  // Walks down to the last row: only that row can be dropped.
  cellref* link = &r;
  for (;;) {
    if (*link == nocell || tree_.kind(*link) != cellkind::linestart) return;
    cellref* nextrow = &tree_.values_[*link];
    if (*nextrow == nocell) break;
    link = nextrow;
  }
  cellref last = *link;
  cellref first = tree_.next(last);
  if (first != nocell && !onlynulls(first)) return;
  // The last row's nodes and text are the last ones made: give them back.
  // The row before then ends with the store, so its links end there too.
  size_t textend = first != nocell ? tree_.values_[first] : tree_.texts_.size();
  *link = nocell;
  tree_.kinds_.resize(last);
  tree_.values_.resize(last);
  tree_.texts_.resize(textend);
}

bool csvparser::onlynulls(cellref c) const {
  if (c == nocell) return false;
  return tree_.kind(c) == cellkind::alpha && tree_.text(c).empty() && tree_.next(c) == nocell;
}

cellref csvparser::newcell(cellkind kind) {
  tree_.kinds_.push_back(kind);
  tree_.values_.push_back(0);
  return static_cast<cellref>(tree_.kinds_.size() - 1);
}

void csvparser::notemisreadnumber(std::string_view text, size_t at, bool quoted) {
  // Cheap tests first: most texts are names, which begin with a letter.  A
  // bare field that begins with a digit is a number, so only a quoted text
  // can begin with one.
  if (text.empty()) return;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (!(first == '-' || first == '+' || first == '.' || first == ' ' ||
        (first >= '0' && first <= '9'))) {
    return;
  }
  // Only the body: not the first row, not the first cell of a row.
  if (currentrow_ == root_ || tree_.next(currentrow_) == currentcell_) return;
  misreadnumber found;
  if (!findmisreadnumber(text, found)) return;
  ++tree_.misreadnumbercount_;
  if (tree_.misreadnumbers_.size() >= kMisreadNumbersKept) return;
  cellplace place;
  place.cell = currentcell_;
  place.quoted = quoted;
  tree_.misreadnumbers_.push_back(place);
  misreadoffsets_.push_back(static_cast<uint32_t>(at));
}

void csvparser::placemisreadnumbers() {
  // The offsets ascend, so one scan forward places them all; it reads no
  // further than the last of them.
  size_t scanned = 0;
  size_t linestart = 0;
  uint32_t line = 1;
  std::vector<cellplace>& places = tree_.misreadnumbers_;
  for (size_t k = 0; k < places.size(); ++k) {
    size_t at = misreadoffsets_[k];
    while (scanned < at) {
      const void* lf = std::memchr(data_ + scanned, '\n', at - scanned);
      if (lf == nullptr) break;
      scanned = static_cast<size_t>(static_cast<const unsigned char*>(lf) - data_) + 1;
      linestart = scanned;
      ++line;
    }
    scanned = at;
    places[k].line = line;
    places[k].column = static_cast<uint32_t>(at - linestart + 1);
  }
}

void csvparser::recordstop() {
  if (position_ >= size_) return;
  parsestop& stop = tree_.stop_;
  stop.early = true;
  stop.found = thetoken();
  stop.byte = data_[position_];
  stop.atbyte26 = stop.byte == 26;
  locate(position_, stop.line, stop.column);
}

void csvparser::locate(size_t at, int64_t& line, int64_t& column) const {
  size_t linestart = 0;
  int64_t linefeeds = 0;
  for (size_t i = 0; i < at; ++i) {
    if (data_[i] == '\n') {
      ++linefeeds;
      linestart = i + 1;
    }
  }
  line = linefeeds + 1;
  column = static_cast<int64_t>(at - linestart) + 1;
}

}  // namespace ostrel
