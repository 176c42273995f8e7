/*
 * Turns a first-order run that missed its gap into one log line, giving the gap reached, the gap
 * asked for and the limit that ended the run.
 */
#include <cstdio>
#include <string>

#include "warnings/warnings.h"

namespace ostrel {

void warngapnotreached(const pdhgoptimum& bounds, const pdhgrequest& request, warninglog& log) {
  if (bounds.reached) return;
  char text[160];
  std::snprintf(text, sizeof text, "warning: the gap reached is %.3g, not the %.3g asked for: ",
                bounds.gap, request.gap);
  // Copied out because the next snprintf overwrites the buffer.
  std::string line = text;
  if (bounds.stats.stoppedbytime) {
    std::snprintf(text, sizeof text, "the time limit (%g s) stopped the run after %lld iterations",
                  request.limits.maxseconds, static_cast<long long>(bounds.stats.iterations));
  } else {
    std::snprintf(text, sizeof text, "the iteration limit (%lld) stopped the run",
                  static_cast<long long>(request.limits.maxiterations));
  }
  log.add(warninglog::kind::gap, line + text);
}

}  // namespace ostrel
