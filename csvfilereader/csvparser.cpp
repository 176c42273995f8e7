#include "csvfilereader/csvparser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/advisehugepages.h"
#include "common/memorylimit.h"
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

bool isdigitbyte(unsigned char b) { return b >= '0' && b <= '9'; }

// A plain number whose digits, leading zeros included, are at most this many
// has its mantissa exactly in 64 bits.
constexpr size_t kMantissaDigits = 19;
// A plain number's exponent is read from at most this many digits.
constexpr size_t kExponentDigits = 4;
// Mantissas up to 2^24 are floats exactly, and so is every whole number of
// at most 7 digits.
constexpr size_t kExactWholeDigits = 7;
constexpr uint64_t kExactMantissa = uint64_t{1} << 24;
// 10^0 .. 10^10 are floats exactly: 10^k is 5^k * 2^k, and 5^10 < 2^24.
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr int64_t kExactPower = 10;

// When [p, end) begins with a field that is a plain decimal number (digits,
// an optional point and digits, an optional exponent, and nothing else
// before the byte that ends the field) of at most 80 bytes: its end, with its
// value in `value`.  Otherwise nullptr.
inline const unsigned char* scandecimal(const unsigned char* p, const unsigned char* end,
                                        float& value) {
  const unsigned char* const start = p;
  uint64_t mantissa = 0;
  while (p < end && isdigitbyte(*p)) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    ++p;
  }
  if (p == start) return nullptr;
  size_t digits = static_cast<size_t>(p - start);
  // Whole numbers first: one of at most 7 digits is below 2^24 and so a
  // float exactly; here it is ended by a comma or a line feed.
  if (digits <= kExactWholeDigits && (p == end || *p == ',' || *p == '\n')) {
    value = static_cast<float>(mantissa);
    return p;
  }
  int64_t power = 0;
  if (p < end && *p == '.') {
    const unsigned char* fraction = ++p;
    while (p < end && isdigitbyte(*p)) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      ++p;
    }
    digits += static_cast<size_t>(p - fraction);
    power = -static_cast<int64_t>(p - fraction);
  }
  // An exponent counts only with a digit: "1e" and "1e+" are the number 1
  // followed by more of the field.
  size_t exponentdigits = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    const unsigned char* e = p + 1;
    bool negative = e < end && *e == '-';
    if (e < end && (*e == '+' || *e == '-')) ++e;
    const unsigned char* from = e;
    int64_t exponent = 0;
    while (e < end && isdigitbyte(*e)) {
      if (static_cast<size_t>(e - from) < kExponentDigits) exponent = exponent * 10 + (*e - '0');
      ++e;
    }
    if (e != from) {
      exponentdigits = static_cast<size_t>(e - from);
      power += negative ? -exponent : exponent;
      p = e;
    }
  }
  // Anything else before the field's end ("5x", "0x10", "7\r", "1 2"), and a
  // field longer than the bytes a number is converted from, are not plain.
  if (p < end && isbarebyte(*p)) return nullptr;
  size_t length = static_cast<size_t>(p - start);
  if (length > kNumberBytes) return nullptr;
  // The field is the number mantissa * 10^power.  Agrees with convertnumber
  // when the mantissa and 10^|power| are both floats exactly: one IEEE
  // multiplication or division of exact operands rounds the exact value once,
  // to nearest, as strtof does.
  if (digits <= kMantissaDigits && exponentdigits <= kExponentDigits &&
      mantissa <= kExactMantissa && power >= -kExactPower && power <= kExactPower) {
    float m = static_cast<float>(mantissa);
    value = power >= 0 ? m * kPowersOfTen[power] : m / kPowersOfTen[-power];
  } else {
    value = convertnumber(reinterpret_cast<const char*>(start), length);
  }
  return p;
}

// A plain number field at p, as scandecimal reads it.  A single digit
// and a comma or line feed, the commonest field of a sparse table, is taken
// without a loop.
inline const unsigned char* scannumberfield(const unsigned char* p, const unsigned char* end,
                                            float& value) {
  if (end - p >= 2 && isdigitbyte(p[0]) && (p[1] == ',' || p[1] == '\n')) {
    value = static_cast<float>(p[0] - '0');
    return p + 1;
  }
  return scandecimal(p, end, value);
}

// Eight bytes from p, the byte at p lowest.
uint64_t loadword(const unsigned char* p) {
  uint64_t word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof(word));
  } else {
    for (size_t i = 0; i < 8; ++i) word |= static_cast<uint64_t>(p[i]) << (8 * i);
  }
  return word;
}

// Whether the eight bytes of `word` (lowest first) are ",d,d,d,d": four
// fields of one digit, each after a comma.  Each digit is the low byte of a
// 16-bit lane whose high byte is zero, so adding to it cannot carry out of
// the lane: adding 0xd0 reaches bit 8 from '0' (48) on, adding 0xc6 from
// '9' + 1 on.
bool fouronedigitfields(uint64_t word) {
  constexpr uint64_t kLowBytes = 0x00ff00ff00ff00ffu;
  constexpr uint64_t kBit8 = 0x0100010001000100u;
  uint64_t digits = (word >> 8) & kLowBytes;
  bool commas = (word & kLowBytes) == 0x002c002c002c002cu;
  bool fromzero = ((digits + 0x00d000d000d000d0u) & kBit8) == kBit8;
  bool uptonine = ((digits + 0x00c600c600c600c6u) & kBit8) == 0;
  return commas && fromzero && uptonine;
}

// The bits of the floats 0 to 9.
constexpr uint32_t kDigitBits[10] = {
    std::bit_cast<uint32_t>(0.0f), std::bit_cast<uint32_t>(1.0f), std::bit_cast<uint32_t>(2.0f),
    std::bit_cast<uint32_t>(3.0f), std::bit_cast<uint32_t>(4.0f), std::bit_cast<uint32_t>(5.0f),
    std::bit_cast<uint32_t>(6.0f), std::bit_cast<uint32_t>(7.0f), std::bit_cast<uint32_t>(8.0f),
    std::bit_cast<uint32_t>(9.0f)};

// The commas and line feeds of data[0..size), one byte at a time.
void countseparatorsplain(const unsigned char* data, size_t size, size_t& commas,
                          size_t& linefeeds) {
  commas = 0;
  linefeeds = 0;
  for (size_t i = 0; i < size; ++i) {
    commas += data[i] == ',';
    linefeeds += data[i] == '\n';
  }
}

// Sixteen bytes side by side; GCC and clang make one vector register of it
// where the machine has one, and plain code where not.
using sixteenbytes = unsigned char __attribute__((vector_size(16)));

// Same counts as countseparatorsplain, sixteen bytes at a time: each byte
// lane of a running count gains 1 per match (a comparison gives 0 or all
// ones, that is -1) and is summed before it can reach 256.
void countseparators(const unsigned char* data, size_t size, size_t& commas, size_t& linefeeds) {
  commas = 0;
  linefeeds = 0;
  constexpr size_t kBlocksPerSum = 255;
  size_t i = 0;
  while (size - i >= 16) {
    size_t blocks = std::min((size - i) / 16, kBlocksPerSum);
    sixteenbytes commalanes = {};
    sixteenbytes linefeedlanes = {};
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      sixteenbytes v;
      std::memcpy(&v, data + i, sizeof(v));
      commalanes -= reinterpret_cast<sixteenbytes>(v == ',');
      linefeedlanes -= reinterpret_cast<sixteenbytes>(v == '\n');
    }
    for (int k = 0; k < 16; ++k) {
      commas += commalanes[k];
      linefeeds += linefeedlanes[k];
    }
  }
  for (; i < size; ++i) {
    commas += data[i] == ',';
    linefeeds += data[i] == '\n';
  }
}

}  // namespace

csvparser::csvparser(std::string_view bytes, const std::string& source, csvtree& tree,
                     parseform form, treeform shape)
    : data_(reinterpret_cast<const unsigned char*>(bytes.data())),
      size_(bytes.size()),
      plain_(form == parseform::plain),
      apart_(shape == treeform::columns),
      tree_(tree) {
  tree_.source_ = source;
  // Every row is a head and one cell more than it has commas, and every text
  // a length byte and at most its field's bytes, so these counts bound the
  // stores from above (quoted commas and line feeds only make them larger):
  // the stores never grow by copying during the parse.
  size_t commas = 0;
  size_t linefeeds = 0;
  if (plain_) {
    countseparatorsplain(data_, size_, commas, linefeeds);
  } else {
    countseparators(data_, size_, commas, linefeeds);
  }
  linefeeds_ = linefeeds;
  size_t rows = linefeeds + 1;
  size_t fields = rows + commas;
  // Sized, not only reserved, so that a node is one store into each; the new
  // elements are left uninitialised, and each is written when it is made.
  tree_.kinds_.resize(1 + rows + fields);
  tree_.values_.resize(1 + rows + fields);
  tree_.texts_.reserve(1 + fields + size_);
  advisehugepages(tree_.kinds_.data(), tree_.kinds_.capacity() * sizeof(cellkind));
  advisehugepages(tree_.values_.data(), tree_.values_.capacity() * sizeof(uint32_t));
}

void csvparser::parse() {
  initialise();
  parsewholefile();
  tree_.kinds_.resize(nodes_);
  tree_.values_.resize(nodes_);
  recordstop();
  removetrailingnull(root_);
  // The last row, unless it was dropped, is set apart here: no line feed
  // started a row after it.
  if (apart_ && root_ != nocell && currentrow_ != root_ && currentrow_ < tree_.kinds_.size()) {
    setrowapart(currentrow_);
    tree_.kinds_.resize(nodes_);
    tree_.values_.resize(nodes_);
  }
  tree_.root_ = root_;
  placemisreadnumbers();
  // A body cell set apart is no node any more; its place keeps its text.
  if (tree_.bodyapart_) {
    for (cellplace& place : tree_.misreadnumbers_) place.cell = nocell;
  }
  // The reserve above is an upper bound; give back a store that used less
  // than half of it (for a table of numbers, nearly all of the text store).
  if (tree_.kinds_.capacity() > 2 * tree_.kinds_.size()) tree_.kinds_.shrink_to_fit();
  if (tree_.values_.capacity() > 2 * tree_.values_.size()) tree_.values_.shrink_to_fit();
  if (tree_.texts_.capacity() > 2 * tree_.texts_.size()) tree_.texts_.shrink_to_fit();
}

cellref csvparser::newcell(cellkind kind) {
  // The stores were sized to a bound that holds for every input; the test
  // is a guard against writing past them all the same.
  if (nodes_ == tree_.kinds_.size()) growstores();
  cellref r = static_cast<cellref>(nodes_++);
  tree_.kinds_[r] = kind;
  tree_.values_[r] = 0;
  return r;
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
  if (apart_ && currentrow_ != root_) setrowapart(currentrow_);
  cellref row = newcell(cellkind::linestart);
  tree_.values_[currentrow_] = row;  // the current row's nextrow
  currentrow_ = row;
  currentcell_ = row;
  rowtext_ = nocell;
}

void csvparser::parserecord() {
  // Same as: parsefield(); while (have(symbol::fssym)) parsefield();
  // A header field (any of the first row, the first of a later row) takes
  // the grammar's own path, where resolvedigits notes a misread name.
  do {
    const bool header = currentrow_ == root_ || currentcell_ == currentrow_;
    if (plain_ || header || !takeplainnumbers()) parsefield();
  } while (have(symbol::fssym));
}

void csvparser::parsefield() {
  if (have(symbol::fdsym)) {
    parsedelimitedfield();
  } else {
    parsebarefield();
  }
}

bool csvparser::takeplainnumbers() {
  const unsigned char* const end = data_ + size_;
  float value;
  const unsigned char* fieldend = scannumberfield(data_ + position_, end, value);
  if (fieldend == nullptr) return false;
  // Nodes are written here directly, as newcell writes them.
  cellkind* kinds = tree_.kinds_.data();
  uint32_t* values = tree_.values_.data();
  size_t room = tree_.kinds_.size();
  size_t n = nodes_;
  for (;;) {
    if (n == room) {
      nodes_ = n;
      growstores();
      kinds = tree_.kinds_.data();
      values = tree_.values_.data();
      room = tree_.kinds_.size();
    }
    kinds[n] = cellkind::numeric;
    values[n] = std::bit_cast<uint32_t>(value);
    ++n;
    // Four one-digit fields at a time, ",d,d,d,d" and then a comma or a line
    // feed: most of a sparse table.  Same as four turns of the loop below.
    while (end - fieldend > 8 && room - n >= 4) {
      uint64_t word = loadword(fieldend);
      if (!fouronedigitfields(word) || (fieldend[8] != ',' && fieldend[8] != '\n')) break;
      static_assert(static_cast<uint8_t>(cellkind::numeric) == 1);
      std::memset(kinds + n, 1, 4);
      values[n] = kDigitBits[(word >> 8) & 0x0f];
      values[n + 1] = kDigitBits[(word >> 24) & 0x0f];
      values[n + 2] = kDigitBits[(word >> 40) & 0x0f];
      values[n + 3] = kDigitBits[(word >> 56) & 0x0f];
      n += 4;
      fieldend += 8;
    }
    // A comma, then another plain number: the grammar's have(fssym) and
    // parsefield, taken here.  Anything else is left to the grammar.
    if (fieldend == end || *fieldend != ',') break;
    const unsigned char* nextend = scannumberfield(fieldend + 1, end, value);
    if (nextend == nullptr) break;
    fieldend = nextend;
  }
  nodes_ = n;
  currentcell_ = static_cast<cellref>(n - 1);
  position_ = static_cast<size_t>(fieldend - data_);
  return true;
}

void csvparser::parsedelimitedfield() {
  markbegin();
  fieldlength_ = 0;
  if (plain_) {
    for (;;) {
      while (isoneof(kQuotedset)) {
        if (position_ == size_) break;  // the data ends inside the field
        appendcurrentchar();
      }
      if (position_ == size_) {
        tree_.stop_.unclosedquote = true;
        locate(tokenstart_ - 1, tree_.stop_.line, tree_.stop_.column);
        break;
      }
      have(symbol::fdsym);
      bool more = fieldlength_ < kDoubledQuoteLimit && peek(symbol::fdsym);
      if (!more) break;
      appendcurrentchar();
    }
    std::string_view text(reinterpret_cast<const char*>(fieldtext_), fieldlength_);
    setalpha(text);
    notemisreadnumber(text, tokenstart_ - 1, true);
    return;
  }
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
  if (plain_) {
    while (haveoneof(kBareset)) {
    }
  } else {
    // Same as: while (haveoneof(kBareset)) {}
    while (position_ < size_ && isbarebyte(data_[position_])) ++position_;
  }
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
  const char* text = reinterpret_cast<const char*>(data_ + tokenstart_);
  float number = plain_ ? convertnumberslow(text, length) : convertnumber(text, length);
  tree_.values_[currentcell_] = std::bit_cast<uint32_t>(number);
  notemisreadname();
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
  if (rowtext_ == nocell && currentcell_ > currentrow_ + 1) rowtext_ = currentcell_;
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

void csvparser::growstores() {
  tree_.kinds_.resize(2 * nodes_);
  tree_.values_.resize(2 * nodes_);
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
  place.text = std::string(text);
  tree_.misreadnumbers_.push_back(place);
  misreadoffsets_.push_back(static_cast<uint32_t>(at));
}

void csvparser::notemisreadname() {
  // Only headers: the cells of the first row but the corner, and the first
  // cell of every later row.
  const bool header = currentrow_ == root_ ? currentcell_ != root_ + 1
                                           : currentcell_ == currentrow_ + 1;
  if (!header) return;
  const std::string_view field(reinterpret_cast<const char*>(data_ + tokenstart_),
                               tokenend_ - tokenstart_);
  // A carriage return that a Windows line end leaves on the field is not
  // part of how the number is written.
  std::string_view written = field;
  while (written.size() > 1 && written.back() == '\r') written.remove_suffix(1);
  // Up to nine digits without a leading zero read back as they are written:
  // most numeric headers, told apart without writing their number.
  if (written.size() <= 9 && (written[0] != '0' || written.size() == 1) &&
      std::all_of(written.begin(), written.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  const float value = std::bit_cast<float>(tree_.values_[currentcell_]);
  std::string number;
  appendnumber(number, value);
  if (written == number) return;
  ++tree_.misreadnamecount_;
  if (tree_.misreadnames_.size() >= kMisreadNamesKept) return;
  misreadname name;
  name.value = value;
  name.text = std::string(field.substr(0, kTextBytes));
  tree_.misreadnames_.push_back(std::move(name));
  misreadnameoffsets_.push_back(static_cast<uint32_t>(tokenstart_));
}

namespace {

// Sets the line and column of each of `places` from the byte offsets in
// `offsets` (of the same order), which ascend: so one scan forward places
// them all, reading no further than the last of them.
template <typename Place>
void placeoffsets(const unsigned char* data, const std::vector<uint32_t>& offsets,
                  std::vector<Place>& places) {
  size_t scanned = 0;
  size_t linestart = 0;
  uint32_t line = 1;
  for (size_t k = 0; k < places.size(); ++k) {
    size_t at = offsets[k];
    while (scanned < at) {
      const void* lf = std::memchr(data + scanned, '\n', at - scanned);
      if (lf == nullptr) break;
      scanned = static_cast<size_t>(static_cast<const unsigned char*>(lf) - data) + 1;
      linestart = scanned;
      ++line;
    }
    scanned = at;
    places[k].line = line;
    places[k].column = static_cast<uint32_t>(at - linestart + 1);
  }
}

}  // namespace

void csvparser::placemisreadnumbers() {
  placeoffsets(data_, misreadoffsets_, tree_.misreadnumbers_);
  placeoffsets(data_, misreadnameoffsets_, tree_.misreadnames_);
}

void csvparser::setrowapart(cellref head) {
  ++bodyrows_;
  // The first row's cells are the nodes between the root and the first body
  // row's head: the columns are the cells after its first.
  const int64_t cols = static_cast<int64_t>(tree_.values_[root_]) - static_cast<int64_t>(root_) - 2;
  sparsebody& body = tree_.body_;
  if (!decided_) {
    decided_ = true;
    // A full table's body of `rows` x `cols` cells has a comma before each
    // cell after a row's first, so it cannot be larger than the text: a
    // bound larger than that comes from short rows or from line feeds in
    // quotes, and there the nodes may take much less than the columns.
    const uint64_t rows = static_cast<uint64_t>(linefeeds_);
    const uint64_t cells = rows * static_cast<uint64_t>(cols);
    if (cells > static_cast<uint64_t>(size_) || cells * sizeof(float) > memorylimit() ||
        static_cast<uint64_t>(size_) > UINT32_MAX) {
      return;
    }
    tree_.bodyapart_ = true;
    body.cols = cols;
    // Room for every cell that can be one: a number other than +0.0 takes
    // at least one byte and a comma or line end.  Reserved, not touched,
    // so that the entries are never copied as they come.
    const uint64_t most = std::min<uint64_t>(cells, static_cast<uint64_t>(size_) / 2 + 1);
    if (cols > 0) {
      body.rowstart.reserve(static_cast<size_t>(rows) + 2);
      body.rowstart.push_back(0);
      body.column.reserve(static_cast<size_t>(most));
      body.value.reserve(static_cast<size_t>(most));
    }
  }
  if (!tree_.bodyapart_) return;
  const cellkind* kinds = tree_.kinds_.data();
  const uint32_t* values = tree_.values_.data();
  const size_t end = nodes_;  // one past the row's last cell
  const int64_t length = static_cast<int64_t>(end - head) - 1;
  if (length > cols + 1 && tree_.longrow_ == 0) {
    tree_.longrow_ = bodyrows_;
    tree_.longrowlength_ = length;
  }
  // The row's values, as getdatamatrix gives them: a cell the row lacks is
  // 0.0, as is a text cell, and a cell past the last column is not kept.
  // Only the cells whose bits are not all 0 are kept.
  const cellref first = head + 2;
  const int64_t cells = std::min(length - 1, cols);
  for (int64_t j = 0; j < cells; ++j) {
    const cellref c = first + static_cast<cellref>(j);
    if (kinds[c] != cellkind::numeric || values[c] == 0) continue;
    body.column.push_back(static_cast<int32_t>(j + 1));
    body.value.push_back(std::bit_cast<float>(values[c]));
  }
  if (cols > 0) {
    body.rowstart.push_back(static_cast<uint32_t>(body.column.size()));
    body.rows = bodyrows_;
  }
  if (rowtext_ != nocell) {
    // Texts are stored in node order: the row's first body text begins
    // where the texts to be dropped do.
    tree_.texts_.resize(values[rowtext_]);
  }
  rowtext_ = nocell;
  nodes_ = first;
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
