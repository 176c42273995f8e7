/*
 * Formats through std::to_chars, which writes no terminating null, so the returned end bounds the
 * string.
 */
#include "setup/shortestfloat.h"

#include <charconv>

namespace ostrel {

std::string shortestfloat(float x) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

}  // namespace ostrel
