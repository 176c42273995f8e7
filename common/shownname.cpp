/*
 * Quotes a name byte by byte; bytes from 128 on pass through unchanged.
 */
#include "common/shownname.h"

#include <cstdio>

namespace ostrel {

std::string shownname(std::string_view name) {
  std::string shown = "'";
  // Unsigned, because a negative char would pass the c < 32 test and be escaped.
  for (unsigned char c : name) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      shown += escape;
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown + "'";
}

}  // namespace ostrel
