// Fuzzes printcsv: what it writes for a tree must read back as that tree,
// wherever the format lets it.
//
// The format cannot carry everything a tree holds, so the round trip is
// checked only for trees where it can:
//   - no text holds a double quote: printcsv writes texts between quotes
//     without doubling the quotes inside, so such a text ends early when
//     read back;
//   - the last row is not a lone empty text: it is written as "" and the
//     reader drops a last row of one empty field, quoted or not;
//   - every number reads back as itself from what printcsv writes for it:
//     whole numbers below 2^31 (written as integers), every number from 16 on
//     (six decimals are finer than half its spacing) and any other number
//     whose six-decimal form happens to be exact; infinity is written as inf
//     and reads back as a text, so it is left out too.
// A text's bytes from 128 on come back as their two-byte UTF-8 form, and the
// reader keeps the first 255 bytes of a quoted field, so that is what the
// text must read back as.  Within these limits the round trip must be exact:
// the same rows, the same cells, the same kinds, numbers bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "csvfilereader/csvfilereader.h"

namespace {

using ostrel::cellkind;
using ostrel::cellref;
using ostrel::csvtree;
using ostrel::nocell;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_printcsv: %s\n", what);
    std::abort();
  }
}

// Whether printcsv's text for number x reads back as x.  Decided with
// printf and strtof, apart from the to_chars and from_chars that the reader
// and printcsv use.
bool printsexactly(float x) {
  if (!std::isfinite(x)) return false;
  if (ostrel::isint(x) || std::fabs(x) >= 16.0f) return true;
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(x));
  return std::strtof(text, nullptr) == x;
}

bool roundtrips(const csvtree& tree) {
  cellref last = nocell;
  for (cellref row = tree.root(); row != nocell; row = tree.cell(row).nextrow) {
    last = row;
    for (cellref c = tree.cell(row).next; c != nocell; c = tree.cell(c).next) {
      const ostrel::csvcell& cell = tree.cell(c);
      if (cell.kind == cellkind::alpha && tree.text(c).find('"') != std::string_view::npos) return false;
      if (cell.kind == cellkind::numeric && !printsexactly(cell.number)) return false;
    }
  }
  cellref first = tree.cell(last).next;
  return !(tree.cell(first).next == nocell && tree.cell(first).kind == cellkind::alpha &&
           tree.text(first).empty());
}

std::string print(const csvtree& tree) {
  char* buffer = nullptr;
  size_t length = 0;
  std::FILE* f = open_memstream(&buffer, &length);
  check(f != nullptr, "open_memstream failed");
  ostrel::printcsv(f, tree, tree.root());
  std::fclose(f);
  std::string out(buffer, length);
  std::free(buffer);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  csvtree tree = ostrel::parsecsvbytes(std::string_view(reinterpret_cast<const char*>(bytes), size));
  if (tree.empty()) return 0;
  // printcsv runs on every tree, round trip or not.
  std::string printed = print(tree);
  if (!roundtrips(tree)) return 0;

  csvtree again = ostrel::parsecsvbytes(printed);
  check(!again.empty(), "the printed tree reads back as nothing");
  check(!again.stop().early && !again.stop().unclosedquote, "reading the printed tree stopped early");
  cellref row = tree.root();
  cellref row2 = again.root();
  for (; row != nocell && row2 != nocell; row = tree.cell(row).nextrow, row2 = again.cell(row2).nextrow) {
    cellref c = tree.cell(row).next;
    cellref c2 = again.cell(row2).next;
    for (; c != nocell && c2 != nocell; c = tree.cell(c).next, c2 = again.cell(c2).next) {
      const ostrel::csvcell& cell = tree.cell(c);
      const ostrel::csvcell& cell2 = again.cell(c2);
      check(cell.kind == cell2.kind, "a cell changed its kind");
      if (cell.kind == cellkind::numeric) {
        check(std::memcmp(&cell.number, &cell2.number, sizeof(float)) == 0, "a number changed");
      } else {
        std::string want;
        ostrel::appendutf8(want, tree.text(c));
        if (want.size() > 255) want.resize(255);
        check(again.text(c2) == want, "a text changed");
      }
    }
    check(c == nocell && c2 == nocell, "a row changed its length");
  }
  check(row == nocell && row2 == nocell, "the number of rows changed");
  return 0;
}
