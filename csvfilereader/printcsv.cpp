#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

namespace {

// The bounds of the 32-bit integers, as floats (both exact).
constexpr float kIntLow = -2147483648.0f;
constexpr float kIntEnd = 2147483648.0f;

// Appends cell `c` as printcsv writes it.
void appendcell(std::string& out, const csvtree& tree, cellref c) {
  const csvcell& cell = tree.cell(c);
  if (cell.kind == cellkind::numeric) {
    appendnumber(out, cell.number);
  } else if (cell.kind == cellkind::alpha) {
    if (cell.text == 0) {
      out += "nil";
    } else {
      out += '"';
      appendutf8(out, tree.text(c));  // quotes inside are written as they are
      out += '"';
    }
  }
}

// Writes the cells from `c` to the end of its row, separated by commas.
void printcells(std::FILE* f, const csvtree& tree, cellref c, std::string& line) {
  line.clear();
  for (cellref p = c; p != nocell; p = tree.cell(p).next) {
    if (p != c) line += ',';
    appendcell(line, tree, p);
  }
  std::fwrite(line.data(), 1, line.size(), f);
}

}  // namespace

// to_chars gives printf's digits without its dependence on the locale's
// decimal point.
void appendnumber(std::string& out, float x) {
  char digits[64];
  std::to_chars_result r;
  if (isint(x)) {
    r = std::to_chars(digits, digits + sizeof(digits), static_cast<int32_t>(x));
  } else {
    r = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(x),
                      std::chars_format::fixed, 6);
  }
  out.append(digits, r.ptr);
}

bool isint(float x) {
  // Rounding to the nearest integer gives back x exactly when x is whole;
  // outside the 32-bit range (and for infinities and NaN) it is not.
  return x >= kIntLow && x < kIntEnd && std::nearbyint(x) == x;
}

void appendutf8(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    unsigned char b = static_cast<unsigned char>(ch);
    if (b < 128) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
}

std::string headertext(const csvtree& tree, cellref r) {
  std::string out;
  if (r == nocell) return out;
  const csvcell& cell = tree.cell(r);
  if (cell.kind == cellkind::numeric) {
    appendnumber(out, cell.number);
  } else if (cell.kind == cellkind::alpha) {
    appendutf8(out, tree.text(r));
  }
  return out;
}

void printcsv(std::FILE* f, const csvtree& tree, cellref p) {
  if (p == nocell) return;
  std::string line;
  if (tree.cell(p).kind != cellkind::linestart) {
    printcells(f, tree, p, line);
    return;
  }
  // Rows are separated by line ends; none follows the last.
  for (cellref row = p; row != nocell; row = tree.cell(row).nextrow) {
    if (row != p) std::fputc('\n', f);
    printcells(f, tree, tree.cell(row).next, line);
  }
}

}  // namespace ostrel
