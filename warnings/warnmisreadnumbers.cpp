#include <string>

#include "setup/csvtable.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// "FILE:LINE:COLUMN: warning: " and what the cell at `place` holds.
std::string misreadline(const csvtree& tree, const cellplace& place) {
  std::string text(place.text);
  misreadnumber found;
  findmisreadnumber(text, found);
  // A carriage return kept from a Windows line end is not shown.
  while (!text.empty() && text.back() == '\r') text.pop_back();
  std::string line = tree.source() + ":" + std::to_string(place.line) + ":" +
                     std::to_string(place.column) + ": warning: ";
  if (place.quoted) {
    line += "'\"" + text + "\"' is text and reads as 0 (a quoted field is always text)";
  } else {
    line += "'" + text + "' is text and reads as 0 (only a leading digit makes a number)";
  }
  if (found.negative) {
    line += "; negative numbers cannot be written";
  } else {
    line += "; write " + found.written;
  }
  return line;
}

}  // namespace

void warnmisreadnumbers(const std::vector<const csvtable*>& tables, warninglog& log) {
  const warninglog::kind kind = warninglog::kind::misreadnumber;
  for (const csvtable* table : tables) {
    const csvtree& tree = table->tree;
    // The tree keeps the places of more cells than are ever shown.
    int64_t made = 0;
    for (const cellplace& place : tree.misreadnumbers()) {
      if (!log.room(kind)) break;
      log.add(kind, misreadline(tree, place));
      ++made;
    }
    log.addunshown(kind, tree.misreadnumbercount() - made);
  }
}

}  // namespace ostrel
