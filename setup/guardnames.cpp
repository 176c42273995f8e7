#include <charconv>
#include <string>

#include "setup/planguards.h"

namespace ostrel {

namespace {

std::string named(const char* what, int64_t number, const csvtable& table,
                  const array1<cellref>& headers) {
  std::string s = std::string(what) + " " + std::to_string(number);
  if (number >= headers.lo() && number <= headers.hi()) {
    s += " (" + headertext(table.tree, headers[number]) + ")";
  }
  return s;
}

}  // namespace

std::string productnamed(const csvtable& techniquetable, int64_t product) {
  return named("product", product + 1, techniquetable, techniquetable.rowheaders);
}

std::string techniquenamed(const csvtable& techniquetable, int64_t technique) {
  return named("technique", technique, techniquetable, techniquetable.colheaders);
}

std::string floattext(float x) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

}  // namespace ostrel
