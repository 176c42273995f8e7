#include <cstdio>
#include <string>

#include "warnings/warnings.h"

namespace ostrel {

namespace {

// The tables in the order of their paths, as the usage line names them.
const char* const kTables[] = {"TECHNIQUES", "TARGETS", "RESOURCES"};
constexpr size_t kPaths = 3;

}  // namespace

std::string missingtablesline(size_t paths) {
  std::string names;
  for (size_t i = paths; i < kPaths; ++i) {
    if (i > paths) names += i + 1 == kPaths ? " and " : ", ";
    names += kTables[i];
  }
  return "missing the " + names + (kPaths - paths == 1 ? " table" : " tables") +
         " (3 paths needed)";
}

void warnextrapaths(const std::vector<std::string>& args) {
  // args[0] is the program's name, args[1..3] the table paths.
  if (args.size() <= kPaths + 1) return;
  std::string line = "ostrel: warning: extra path " + shownname(args[kPaths + 1]);
  const size_t more = args.size() - kPaths - 2;
  if (more > 0) line += " and " + std::to_string(more) + " more";
  line += " ignored (3 paths needed)\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace ostrel
