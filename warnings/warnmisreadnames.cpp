#include <string>

#include "setup/csvtable.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// "FILE:LINE:COLUMN: warning: " and what became of the name at `name`.
std::string misreadnameline(const csvtree& tree, const misreadname& name) {
  // A carriage return that a Windows line end leaves on the field is shown
  // apart: quoted, the field must hold it, since a carriage return after a
  // closing quote ends the data.
  std::string text = name.text;
  bool endsline = false;
  while (!text.empty() && text.back() == '\r') {
    text.pop_back();
    endsline = true;
  }
  const std::string shown = shownname(text);
  std::string number;
  appendnumber(number, name.value);
  std::string line = tree.source() + ":" + std::to_string(name.line) + ":" +
                     std::to_string(name.column) + ": warning: the name " + shown +
                     " reads as the number " + number +
                     " (a field that starts with a digit is a number); quote it to keep it a name: \"" +
                     shown.substr(1, shown.size() - 2) + "\"";
  if (endsline) {
    line += ", the carriage return that ends its line inside the quotes (after a closing quote "
            "it would end the data)";
  }
  return line;
}

}  // namespace

void warnmisreadnames(const std::vector<const csvtable*>& tables, warninglog& log) {
  const warninglog::kind kind = warninglog::kind::misreadname;
  for (const csvtable* table : tables) {
    const csvtree& tree = table->tree;
    // The tree keeps the places of more names than are ever shown.
    int64_t made = 0;
    for (const misreadname& name : tree.misreadnames()) {
      if (!log.room(kind)) break;
      log.add(kind, misreadnameline(tree, name));
      ++made;
    }
    log.addunshown(kind, tree.misreadnamecount() - made);
  }
}

}  // namespace ostrel
