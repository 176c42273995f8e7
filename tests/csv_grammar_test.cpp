// The cell tree that the grammar builds from small inline CSV texts.
#include <gtest/gtest.h>

#include <initializer_list>
#include <cstdio>
#include <string>
#include <string_view>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {
namespace {

// The tree as one line: rows separated by " | ", cells by blanks; a number
// in its shortest form, a text in double quotes with quotes, backslashes and
// bytes outside 32..126 escaped.
std::string describe(const csvtree& tree) {
  std::string out;
  // Row heads are linked through nextrow, and a row's cells hang from its head through next. The
  // head holds no field itself, so the inner loop begins one step past it.
  for (cellref row = tree.root(); row != nocell; row = tree.cell(row).nextrow) {
    // An EXPECT and not an ASSERT, because a fatal assertion can only stand in a function
    // returning void.
    EXPECT_EQ(tree.cell(row).kind, cellkind::linestart);
    if (row != tree.root()) out += " | ";
    for (cellref c = tree.cell(row).next; c != nocell; c = tree.cell(c).next) {
      if (c != tree.cell(row).next) out += ' ';
      const csvcell& cell = tree.cell(c);
      if (cell.kind == cellkind::numeric) {
        char digits[64];
        // Nine significant digits are enough to tell any two floats apart; 2.5e3 comes out as 2500
        // and an overflowed number as inf.
        std::snprintf(digits, sizeof(digits), "%.9g", static_cast<double>(cell.number));
        out += digits;
      } else if (cell.kind == cellkind::alpha) {
        out += '"';
        for (char ch : tree.text(c)) {
          // Plain char may be signed: without the cast, byte 0xe9 would be widened to a negative
          // int and print as more than two hex digits.
          unsigned char b = static_cast<unsigned char>(ch);
          if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
          } else if (b < 32 || b > 126) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", b);
            out += hex;
          } else {
            out += ch;
          }
        }
        out += '"';
      } else {
        // Keeps a malformed chain visible in the result, so that a comparison fails instead of
        // passing over the stray node.
        out += "<row head inside a row>";
      }
    }
  }
  return out;
}

// The pieces one after another.
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  // The views may point into temporary strings of the caller's expression; copying here, before
  // that expression ends, keeps them valid.
  for (std::string_view p : pieces) out += p;
  return out;
}

std::string parsed(const std::string& text) { return describe(parsecsvbytes(text)); }

struct treecase {
  const char* name;
  // A std::string and not a char pointer, so that an input can hold a NUL byte; such a case must
  // pass its length, as the 7 below does.
  std::string input;
  std::string tree;
};

TEST(Grammar, BuildsTheTree) {
  // The two lengths lie on either side of the limit up to which a doubled quote is still read as
  // one quote character.
  const std::string x79(79, 'x'), x80(80, 'x');
  // Expected trees are mostly raw strings, so their backslashes are the ones describe writes. In
  // "a,b\n1,2\n\n" three line feeds give four rows, the last two empty; only the fourth is
  // dropped, and the third stays as one empty text.
  const treecase cases[] = {
      {"two lines", "a,b\n1,2\n", R"("a" "b" | 1 2)"},
      {"only the very last empty row goes", "a,b\n1,2\n\n", R"("a" "b" | 1 2 | "")"},
      {"empty line inside", "a\n\nb", R"("a" | "" | "b")"},
      {"one-cell rows around a long one", "a\nb,c,d\ne", R"("a" | "b" "c" "d" | "e")"},
      {"the empty row before byte 26 goes", "a,b\n\x1a", R"("a" "b")"},
      {"trailing comma", "a,b,\n", R"("a" "b" "")"},
      {"lone comma", ",", R"("" "")"},
      {"lone line feed", "\n", R"("")"},
      {"quoted digits stay text", "\"12\",12", R"("12" 12)"},
      {"quoted comma, line feed, doubled quote", "\"a,b\nc\",\"say \"\"hi\"\"\"",
       R"("a,b\x0ac" "say \"hi\"")"},
      {"empty quoted field", "\"\",1", R"("" 1)"},
      {"CRLF: text keeps the CR, a number ignores it", "a,b\r\n1,2\r\n",
       R"("a" "b\x0d" | 1 2)"},
      {"quoted CR stays", "\"a\rb\"", R"("a\x0db")"},
      {"only the first byte makes a number", "-5,+5,.5, 5,5x,12-14",
       R"("-5" "+5" ".5" " 5" 5 12)"},
      {"number forms", "2.5e3,0x10,0X1p-2,1e99,1e-99", "2500 16 0.25 inf 0"},
      {"blanks inside a bare field", "a b ,1 2", R"("a b " 1)"},
      {"tab and NUL are ordinary", std::string("a\tb,c\0d", 7), R"("a\x09b" "c\x00d")"},
      {"bytes from 128 on are kept", "\xe9t\xff", R"("\xe9t\xff")"},
      {"byte 26 inside quotes is a character", "\"a\x1a\",b", R"("a\x1a" "b")"},
      {"byte 26 outside quotes ends the data", "a,b\x1a,c\nd", R"("a" "b")"},
      {"quote inside a bare field ends the data", "ab\"c,d", R"("ab")"},
      {"blank after a closing quote ends the data", "\"a\" ,b\nc", R"("a")"},
      {"CR after a closing quote ends the data", "\"a\"\r\n1\r\n", R"("a")"},
      {"unclosed quote runs to the end", "a,\"bc\nd", R"("a" "bc\x0ad")"},
      {"unclosed quote after a doubled quote", "\"a\"\"b", R"("a\"b")"},
      {"79 characters, then a doubled quote still counts", join({"\"", x79, "\"\"y\""}),
       join({"\"", x79, "\\\"y\""})},
      {"80 characters: the doubled quote closes and ends the data",
       join({"\"", x80, "\"\"y\",z"}), join({"\"", x80, "\""})},
  };
  for (const treecase& c : cases) EXPECT_EQ(parsed(c.input), c.tree) << c.name;
}

TEST(Grammar, EmptyResults) {
  // The octal form is needed where a letter follows: in "\x1aa" the second a would be taken as
  // another hex digit.
  const char* inputs[] = {"", "\x1a", "\032a,b\n"};  // byte 26, then a row
  for (const char* input : inputs) {
    csvtree tree = parsecsvbytes(input);
    EXPECT_TRUE(tree.empty()) << describe(tree);
    EXPECT_EQ(tree.cellcount(), 0u);
  }
}

TEST(Grammar, FieldLengthLimits) {
  // A quoted field keeps 255 bytes, a bare text 79.
  csvtree quoted = parsecsvbytes(join({"\"", std::string(300, 'q'), "\",end"}));
  // The surplus bytes are dropped but the field is still read up to its end, so the next cell is
  // intact.
  EXPECT_EQ(describe(quoted), join({"\"", std::string(255, 'q'), "\" \"end\""}));
  csvtree bare = parsecsvbytes(join({std::string(100, 'b'), ",end"}));
  EXPECT_EQ(describe(bare), join({"\"", std::string(79, 'b'), "\" \"end\""}));

  // A number is read from the field's first 80 bytes only.
  EXPECT_EQ(parsed(join({std::string(77, '0'), "1e5,x"})), R"(100000 "x")");  // 80 bytes
  // The 80 bytes read end in "1e"; an exponent without digits is ignored, which leaves 1 instead
  // of 100000.
  EXPECT_EQ(parsed(join({std::string(78, '0'), "1e5,x"})), R"(1 "x")");       // 81 bytes
  // The first 80 ones are about 1.1e79, far beyond the largest float, so the result is infinity.
  EXPECT_EQ(parsed(std::string(100, '1')), "inf");
}

// Line and column count from 1, and both are 0 when the input was read to its end with no quote
// open. An unclosed quote is not an early stop, but its place is still given: that of the opening
// quote, not of the end of the input.
struct stopcase {
  const char* name;
  std::string input;
  bool early;
  bool atbyte26;
  bool unclosedquote;
  int64_t line;
  int64_t column;
  symbol found;
};

TEST(Grammar, RecordsWhereItStopped) {
  const stopcase cases[] = {
      {"read to the end", "a,b\n1,2\n", false, false, false, 0, 0, symbol::eofsym},
      {"byte 26", "a\nb\x1a\n", true, true, false, 2, 2, symbol::eofsym},
      {"blank after a quote", "x\ny,\"a\" ,b", true, false, false, 2, 6, symbol::space},
      {"CR after a quote", "\"a\"\r\n", true, false, false, 1, 4, symbol::space},
      {"quote in a bare field", "ab\"c", true, false, false, 1, 3, symbol::fdsym},
      {"letter after a quote", "\"a\"b", true, false, false, 1, 4, symbol::any},
      {"quote left after 80 characters", join({"\n\"", std::string(80, 'x'), "\"\""}), true,
       false, false, 2, 83, symbol::fdsym},
      {"unclosed quote", "a\nb,\"c\n", false, false, true, 2, 3, symbol::eofsym},
  };
  for (const stopcase& c : cases) {
    csvtree tree = parsecsvbytes(c.input);
    const parsestop& stop = tree.stop();
    EXPECT_EQ(stop.early, c.early) << c.name;
    EXPECT_EQ(stop.atbyte26, c.atbyte26) << c.name;
    EXPECT_EQ(stop.unclosedquote, c.unclosedquote) << c.name;
    EXPECT_EQ(stop.line, c.line) << c.name;
    EXPECT_EQ(stop.column, c.column) << c.name;
    // The symbol is compared only after an early stop; in the other rows of the table it is a
    // filler.
    if (c.early) {
      EXPECT_EQ(stop.found, c.found) << c.name;
    }
  }
}

TEST(Grammar, ByteClasses) {
  // Covers all 256 byte values, so tab, NUL and the bytes from 128 on are pinned to the ordinary
  // class, while carriage return shares the class of the blank.
  for (int b = 0; b < 256; ++b) {
    symbol want = symbol::any;
    if (b == 34) want = symbol::fdsym;
    if (b == 44) want = symbol::fssym;
    if (b == 10) want = symbol::rssym;
    if (b == 26) want = symbol::eofsym;
    if (b == 32 || b == 13) want = symbol::space;
    EXPECT_EQ(charclass[b], want) << "byte " << b;
  }
}

TEST(Grammar, NumberTableTakesFiveBytesPerNode) {
  // 1000 rows of 10 numbers: 11000 nodes (row heads included), no text.
  std::string text;
  for (int i = 0; i < 1000; ++i) {
    for (int j = 0; j < 10; ++j) {
      if (j > 0) text += ',';
      text += std::to_string(i * 10 + j);
      // The leading digit is what makes the field a number; ".5" alone would be stored as text and
      // spoil the measurement.
      text += ".5";
    }
    // The last line feed opens an empty row that the parser drops, so it adds no node to the
    // count.
    text += '\n';
  }
  csvtree tree = parsecsvbytes(text);
  ASSERT_EQ(tree.cellcount(), 11000u);
  double bytespernode = static_cast<double>(tree.memoryusage()) / 11000.0;
  // At 5 bytes a node the table takes 55000 bytes; the limit of 5.1 leaves 1100 bytes for
  // everything that does not grow with the nodes.
  EXPECT_LE(bytespernode, 5.1) << tree.memoryusage() << " bytes";
}

}  // namespace
}  // namespace ostrel
