/*
 * Turns failed bound checks into exceptions with a one-line message, and computes the length of
 * each dimension for the array constructors.
 */
#include "common/checkedarray.h"

#include <string>

namespace ostrel {

rangecheckerror::rangecheckerror(const std::string& detail)
    : std::runtime_error("range check error: " + detail) {}

void throwrangeerror(const char* name, int dim, int64_t index, int64_t lo,
                     int64_t hi) {
  std::string where = dim == 0 ? std::string() : " in dimension " + std::to_string(dim);
  throw rangecheckerror("index " + std::to_string(index) + " of " + name + where +
                        " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
}

void throwviewbounderror(const char* name, int64_t lo, int64_t expected) {
  throw rangecheckerror(std::string("array ") + name + " has the low bound " +
                        std::to_string(lo) + ", its view " + std::to_string(expected));
}

int64_t extent(const char* name, int64_t lo, int64_t hi) {
  // Bounds 1..0 are an empty dimension and give 0 - 1 + 1 = 0; 1..-1 would give -1, so they throw.
  if (hi < lo - 1) {
    throw rangecheckerror(std::string("array ") + name + " made with bounds " +
                          std::to_string(lo) + ".." + std::to_string(hi));
  }
  return hi - lo + 1;
}

}  // namespace ostrel
