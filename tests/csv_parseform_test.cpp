// The fast parse against the plain one, which reads one symbol at a time as
// the grammar is written and converts every number through strtof: the two
// trees must agree node for node and bit for bit, and so must where reading
// stopped, the misread numbers and names and the store sizes.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "csvfilereader/csvfilereader.h"
#include "csvfilereader/csvparser.h"

namespace ostrel {
namespace {

csvtree parsewith(std::string_view bytes, parseform form) {
  csvtree tree;
  csvparser parser(bytes, "t.csv", tree, form);
  parser.parse();
  return tree;
}

// The tree whole, one node a line, the stop and the kept places after it.
std::string dump(const csvtree& tree) {
  std::string out;
  char line[96];
  std::snprintf(line, sizeof(line), "root %u cells %zu memory %zu\n", tree.root(),
                tree.cellcount(), tree.memoryusage());
  out += line;
  for (cellref r = 1; r <= tree.cellcount(); ++r) {
    switch (tree.kind(r)) {
      case cellkind::linestart:
        std::snprintf(line, sizeof(line), "%u row, next row %u\n", r, tree.nextrow(r));
        out += line;
        break;
      case cellkind::numeric:
        std::snprintf(line, sizeof(line), "%u number %08x (%.9g)\n", r,
                      std::bit_cast<uint32_t>(tree.number(r)),
                      static_cast<double>(tree.number(r)));
        out += line;
        break;
      case cellkind::alpha:
        std::snprintf(line, sizeof(line), "%u text ", r);
        out += line;
        for (char c : tree.text(r)) {
          std::snprintf(line, sizeof(line), "%02x", static_cast<unsigned char>(c));
          out += line;
        }
        out += '\n';
        break;
    }
  }
  const parsestop& s = tree.stop();
  std::snprintf(line, sizeof(line), "stop %d %d %d %lld:%lld %d %d\n", s.early, s.atbyte26,
                s.unclosedquote, static_cast<long long>(s.line),
                static_cast<long long>(s.column), static_cast<int>(s.found), s.byte);
  out += line;
  for (const cellplace& p : tree.misreadnumbers()) {
    std::snprintf(line, sizeof(line), "misread %u at %u:%u %d\n", p.cell, p.line, p.column,
                  p.quoted);
    out += line;
  }
  std::snprintf(line, sizeof(line), "misread count %lld\n",
                static_cast<long long>(tree.misreadnumbercount()));
  out += line;
  for (const misreadname& m : tree.misreadnames()) {
    std::snprintf(line, sizeof(line), "name at %u:%u as %08x: ", m.line, m.column,
                  std::bit_cast<uint32_t>(m.value));
    out += line + m.text + '\n';
  }
  std::snprintf(line, sizeof(line), "name count %lld\n",
                static_cast<long long>(tree.misreadnamecount()));
  out += line;
  return out;
}

::testing::AssertionResult sameparse(const std::string& input) {
  std::string fast = dump(parsewith(input, parseform::fast));
  std::string plain = dump(parsewith(input, parseform::plain));
  if (fast == plain) return ::testing::AssertionSuccess();
  std::string shown;
  for (unsigned char c : input) {
    char hex[8];
    std::snprintf(hex, sizeof(hex), c >= 32 && c < 127 && c != '\\' ? "%c" : "\\x%02x", c);
    shown += hex;
  }
  return ::testing::AssertionFailure() << "input \"" << shown << "\"\nfast:\n"
                                       << fast << "plain:\n" << plain;
}

// Number fields on both sides of every limit of the fast forms: whole
// numbers to 7 digits and beyond, mantissas about 2^24, powers of ten about
// 10^10, 19 and 20 digits, 4- and 5-digit exponents, 80 and 81 bytes, and
// what ends or extends a number; the bytes either side of the digits.
const char* const kNumberFields[] = {
    "0", "7", "/", ":", "9999999", "10000000", "16777216", "16777217", "16777219", "99999999",
    "0.5", "1.", "1.e5", "0.123", "12.5", "1677721.7", "1677721.9", "16777.219",
    "0.16777217", "0.16777219", "1.6777219e7", "33554435e-1", "3e10", "3e11", "7e-10",
    "7e-11", "123e8", "123e9", "1e0000", "1e0001", "1e00001", "0e99999", "1e+5", "1E-5",
    "1234567890123456789", "12345678901234567890", "0.0000000001", "0.00000000001",
    "3.4028235e38", "3.5e38", "1e-45", "1e", "1e+", "1e-", "1.5.2", "5x", "7\r", "1 2",
    "0x10", "0X1p-2", "0x", "12-14", "000000000000000000000000000000000000000000000000000000000000000000000000000001e5",
    "0000000000000000000000000000000000000000000000000000000000000000000000000000001e5",
};

TEST(ParseForm, NumberFieldsInEveryPlace) {
  for (const char* field : kNumberFields) {
    const std::string f = field;
    const std::string inputs[] = {
        f,
        f + "\n",
        "a,b,c\nr," + f + ",1\n",
        "a,b\nr,1," + f,
        "r,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\nr,0,1,2," + f + ",3,4,5,6,7,8,9,0,0,0,0,0\n",
        "a\n" + f + "," + f + "," + f + "\n" + f,
        "r," + f + "\"x\n1",
        "r," + f + "\x1a,1",
        "r," + f + "\r\n1,2\n",
        "r,\"" + f + "\",-" + f + ",." + f + "\n",
    };
    for (const std::string& input : inputs) EXPECT_TRUE(sameparse(input));
  }
}

// Random inputs of awkward bytes and pieces: quotes, carriage returns, byte
// 26, blanks, NUL, signs, hex floats, huge exponents, and numbers of every
// length, in short texts and in long runs of separators.
class inputmaker {
 public:
  explicit inputmaker(uint32_t seed) : rng_(seed) {}

  std::string next() {
    std::string s;
    size_t pieces = pick(4) == 0 ? 400 + pick(800) : 1 + pick(40);
    bool table = pick(2) == 0;  // mostly numbers and separators
    for (size_t i = 0; i < pieces; ++i) s += table ? tablepiece() : piece();
    return s;
  }

 private:
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string digits(uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; ++i) s += static_cast<char>('0' + pick(10));
    return s;
  }

  std::string number() {
    std::string s = digits(1 + pick(pick(4) == 0 ? 22 : 8));
    if (pick(2)) {
      s += '.';
      s += digits(pick(pick(4) == 0 ? 14 : 6));
    }
    if (pick(4) == 0) {
      s += pick(2) ? 'e' : 'E';
      if (pick(2)) s += pick(2) ? '-' : '+';
      s += digits(pick(pick(3) == 0 ? 6 : 3));
    }
    return s;
  }

  std::string tablepiece() {
    switch (pick(12)) {
      case 0: return "\n";
      case 1: return "0";
      case 2: return number();
      case 3: return piece();
      default: return pick(3) ? std::string(",0") : std::string(",").append(number());
    }
  }

  std::string piece() {
    static const char* const kBits[] = {
        ",",  "\n", "\"", "\"\"", "\r",  "\r\n", "\x1a", " ",   "(NUL)",
        "\t", "-",  "+",  ".",    "e",   "E",    "x",    "0x",  "0x1.8p3", "0X.Fp-2", "p",
        "e999", "1e-999", "inf", "nan", "a", "name", "\xe9", "\xff", "5", "0", "/", ":",
    };
    uint32_t k = pick(sizeof(kBits) / sizeof(kBits[0]) + 4);
    if (k >= sizeof(kBits) / sizeof(kBits[0])) return number();
    if (k == 8) return std::string(1, '\0');  // "(NUL)"
    return kBits[k];
  }

  std::mt19937 rng_;
};

TEST(ParseForm, RandomInputs) {
#ifdef OSTREL_SANITIZED
  constexpr int kInputs = 3000;
#else
  constexpr int kInputs = 30000;
#endif
  inputmaker maker(20240601);
  for (int i = 0; i < kInputs; ++i) {
    std::string input = maker.next();
    ASSERT_TRUE(sameparse(input)) << "input " << i;
  }
}

TEST(ParseForm, LongRunsOfSeparators) {
  // Thousands of commas or line feeds in a row fill the byte lanes of the
  // separator count past 255; the counts size the stores, which must come
  // out the same.
  for (size_t n : {7u, 8u, 2039u, 2040u, 2048u, 5000u}) {
    for (const char* fill : {",", "\n", ",\n", "0,"}) {
      std::string input;
      while (input.size() < n) input += fill;
      EXPECT_TRUE(sameparse(input)) << n << " of " << fill;
      EXPECT_TRUE(sameparse("x" + input)) << n << " of " << fill;
    }
  }
}

}  // namespace
}  // namespace ostrel
