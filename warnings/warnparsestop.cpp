#include <cstdio>
#include <string>

#include "warnings/warnings.h"

namespace ostrel {

namespace {

// The byte that stopped the reader, as the warning names it.  Only a double
// quote, a blank, a carriage return or some other character can stop it
// before the end of the data (a comma or line feed always continues it, and
// byte 26 is not warned about).
std::string describe(unsigned char b) {
  switch (b) {
    case '"': return "a double quote";
    case ' ': return "a blank";
    case '\r': return "a carriage return";
    case '\n': return "a line feed";
    case ',': return "a comma";
  }
  char text[32];
  if (b > 32 && b < 127) {
    std::snprintf(text, sizeof text, "the character '%c'", b);
  } else {
    std::snprintf(text, sizeof text, "the byte %u", static_cast<unsigned>(b));
  }
  return text;
}

}  // namespace

void warnparsestop(const csvtree& tree) {
  const parsestop& stop = tree.stop();
  if (stop.unclosedquote) {
    std::fprintf(stderr,
                 "ostrel: %s:%lld:%lld: warning: the quoted field that begins here is not closed; "
                 "it runs to the end of the file\n",
                 tree.source().c_str(), static_cast<long long>(stop.line),
                 static_cast<long long>(stop.column));
  }
  if (!stop.early || stop.atbyte26) return;
  std::fprintf(stderr,
               "ostrel: %s:%lld:%lld: warning: reading stopped at %s that cannot follow a "
               "field here; the rest of the file is ignored\n",
               tree.source().c_str(), static_cast<long long>(stop.line),
               static_cast<long long>(stop.column), describe(stop.byte).c_str());
}

}  // namespace ostrel
