/*
 * Turns the stop record of a parsed tree into warning lines on standard error, naming the source
 * and, for an early stop, the place and the symbol found there.
 */
#include <cstdio>
#include <string>

#include "driver/warnings.h"

namespace ostrel {

namespace {

const char* describe(symbol s) {
  switch (s) {
    case symbol::fdsym: return "a double quote";
    case symbol::fssym: return "a comma";
    case symbol::rssym: return "a line feed";
    case symbol::eofsym: return "the end of the data";
    case symbol::space: return "a blank or carriage return";
    case symbol::any: return "a character";
  }
  // Reached only by a value outside the enumerators above.
  return "a character";
}

}  // namespace

void warnparsestop(const csvtree& tree) {
  const parsestop& stop = tree.stop();
  if (stop.unclosedquote) {
    std::fprintf(stderr,
                 "ostrel: %s: warning: a quoted field is not closed; it runs to the end of the file\n",
                 tree.source().c_str());
  }
  if (!stop.early || stop.atbyte26) return;
  std::fprintf(stderr,
               "ostrel: %s:%lld:%lld: warning: reading stopped at %s that cannot follow a "
               "field here; the rest of the file is ignored\n",
               tree.source().c_str(), static_cast<long long>(stop.line),
               static_cast<long long>(stop.column), describe(stop.found));
}

}  // namespace ostrel
