/*
 * Spots two mix-ups between wide and long tables. One check compares a header row with the long
 * table's column names and prints to standard error at once; the other looks for UTF-8 in product
 * and technique names and adds at most one line to the log.
 */
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "setup/csvtable.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// The header row of each long table, by command-line argument.
const std::vector<std::string> kLongHeaders[] = {
    {"technique", "product", "uses", "makes"},
    {"product", "target"},
    {"product", "stock"},
};

std::string lowercase(std::string text) {
  for (char& c : text) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return text;
}

// The length of the UTF-8 sequence of two to four bytes at text[i], or 0
// when there is none.
size_t utf8sequence(std::string_view text, size_t i) {
  // The lead byte gives the length and the rest must have the form 10xxxxxx. For example, C3 A9
  // gives 2, while C3 as the last byte or before a plain letter gives 0.
  const unsigned char c = static_cast<unsigned char>(text[i]);
  const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

bool holdsutf8(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (utf8sequence(text, i) != 0) return true;
  }
  return false;
}

}  // namespace

void warnlongheader(const csvtree& tree, int table) {
  if (table < 1 || table > 3 || tree.empty()) return;
  const std::vector<std::string>& names = kLongHeaders[table - 1];
  // The first row is read only as far as a long header's length and one more.
  std::vector<std::string> row;
  for (cellref c = tree.root() + 1; c != nocell && row.size() <= names.size(); c = tree.next(c)) {
    row.push_back(lowercase(headername(tree, c)));
  }
  // The sizes are compared first because is_permutation, given only the start of names, takes it
  // to be as long as row. Column order and case do not matter: "Target,Product" matches the target
  // table's header, but a third column rules it out.
  if (row.size() != names.size() || !std::is_permutation(row.begin(), row.end(), names.begin())) {
    return;
  }
  std::string header;
  for (const std::string& n : names) header += (header.empty() ? "" : ",") + n;
  std::fprintf(stderr,
               "ostrel: %s:1: warning: the header row reads like a long table's (%s); the "
               "program reads long tables with --tables=long\n",
               tree.source().c_str(), header.c_str());
}

void warnutf8names(const csvtable& techniquetable, warninglog& log) {
  const csvtree& tree = techniquetable.tree;
  const array1<cellref>& rows = techniquetable.rowheaders;
  const array1<cellref>& cols = techniquetable.colheaders;
  // The products are the first half of the row headers.
  const int64_t products = std::max<int64_t>(rows.hi(), 0) / 2;
  // Returns true once a line has been handed to the log, which tells the loops below to stop.
  auto warn = [&](const char* what, int64_t at, cellref c) {
    // The search runs on the cell's own text, while the message shows the name as headertext gives
    // it. Cells of another kind than alpha are passed over.
    if (tree.kind(c) != cellkind::alpha || !holdsutf8(tree.text(c))) return false;
    log.add(warninglog::kind::names,
            tree.source() + ": warning: " + what + " " + std::to_string(at) + "'s name " +
                shownname(headertext(tree, c)) +
                " holds UTF-8, which the wide tables take one character per byte, so the "
                "report writes each byte as a character; long tables (--tables=long) keep a "
                "name's bytes");
    return true;
  };
  for (int64_t j = 1; j <= products; ++j) {
    if (warn("product", j, rows[j])) return;
  }
  // Techniques are looked at only when no product name held UTF-8.
  for (int64_t t = 1; t <= cols.hi(); ++t) {
    if (warn("technique", t, cols[t])) return;
  }
}

}  // namespace ostrel
