/*
 * Appends the plan to a string as two blocks, intensities by technique and then multipliers by
 * product, each a title, a line of names and a line of numbers. A comma precedes every entry, so
 * these lines start with an empty field. Names go out unquoted, just as `names` gives them.
 */
#include <cstdio>

#include "writers/writers.h"

namespace ostrel {

void appendreportnumber(std::string& out, float x) {
  char buf[64];
  // snprintf returns the full length needed even when the text was cut, which tells whether buf
  // was large enough.
  int len = std::snprintf(buf, sizeof buf, "%12.5f", static_cast<double>(x));
  if (len < 0) return;
  if (static_cast<size_t>(len) < sizeof buf) {
    out.append(buf, static_cast<size_t>(len));
    return;
  }
  // The largest floats need about 46 characters; allow for any width.
  std::string big(static_cast<size_t>(len) + 1, '\0');
  // The extra byte in `big` takes the terminating null, which is not appended.
  std::snprintf(big.data(), big.size(), "%12.5f", static_cast<double>(x));
  out.append(big.data(), static_cast<size_t>(len));
}

void writereport(const modelnames& names, const planningproblem& problem,
                 std::string& out) {
  const array1<float>& intensities = problem.intensities;
  const array1<float>& multipliers = problem.multipliers;

  out += "intensities\n";
  for (int64_t t = 1; t <= intensities.hi(); ++t) {
    out += ',';
    out += names.technique(t);
  }
  out += '\n';
  for (int64_t t = intensities.lo(); t <= intensities.hi(); ++t) {
    out += ',';
    appendreportnumber(out, intensities[t]);
  }
  out += '\n';

  out += "odvs\n";
  for (int64_t j = multipliers.lo(); j <= multipliers.hi(); ++j) {
    out += ',';
    out += names.product(j);
  }
  out += '\n';
  for (int64_t j = multipliers.lo(); j <= multipliers.hi(); ++j) {
    out += ',';
    appendreportnumber(out, multipliers[j]);
  }
  out += '\n';
}

}  // namespace ostrel
