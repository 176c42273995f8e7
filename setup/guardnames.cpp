/*
 * Builds the labels that error messages use for products and techniques, both through one helper
 * that adds the name only when the number lies in 1..count.
 */
#include <string>

#include "setup/planguards.h"

namespace ostrel {

namespace {

// `what` and its number, then its name when it has one.
std::string named(const char* what, int64_t number, int64_t count, const std::string& name) {
  std::string s = std::string(what) + " " + std::to_string(number);
  if (number >= 1 && number <= count) s += " (" + name + ")";
  return s;
}

}  // namespace

std::string productnamed(const modelnames& names, int64_t product) {
  const int64_t count = names.products();
  // Products are indexed from 0 but shown from 1: index 0 reads "product 1 (...)". The range is
  // tested before the lookup, so an index out of range yields the bare number instead of a failed
  // access.
  return named("product", product + 1, count,
               product >= 0 && product < count ? names.product(product) : std::string());
}

std::string techniquenamed(const modelnames& names, int64_t technique) {
  const int64_t count = names.techniques();
  return named("technique", technique, count,
               technique >= 1 && technique <= count ? names.technique(technique) : std::string());
}

}  // namespace ostrel
