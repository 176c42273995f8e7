/*
 * Holds warning lines until writeto prints them, with a cap per kind so that many of one kind
 * leave room for the others. Lines over the cap are only counted.
 */
#include "warnings/warnings.h"

#include <iterator>

namespace ostrel {

namespace {

// What the lines of each kind are about, for the line that counts the ones
// not shown.
const char* const kUnshownWhat[] = {
    "numbers read as text",
    "names read as numbers",
    "warnings about names",
    "products without output",
    "products the plan makes none of",
    "techniques at a negative intensity",
    "warnings about the gap",
};

// The phrases are indexed by kind, so their order must follow the enum; this checks only their
// number.
static_assert(std::size(kUnshownWhat) == warninglog::kKinds);

}  // namespace

std::string headername(const csvtree& tree, cellref c) {
  std::string name = headertext(tree, c);
  while (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

void warninglog::add(kind k, const std::string& line) {
  if (!room(k)) {
    ++unshown_[index(k)];
    return;
  }
  ++shown_[index(k)];
  lines_.push_back(line);
}

void warninglog::writeto(std::FILE* f) {
  for (const std::string& line : lines_) std::fprintf(f, "ostrel: %s\n", line.c_str());
  lines_.clear();
  for (size_t k = 0; k < std::size(kUnshownWhat); ++k) {
    if (unshown_[k] == 0) continue;
    std::fprintf(f, "ostrel: warning: %lld more %s not shown\n",
                 static_cast<long long>(unshown_[k]), kUnshownWhat[k]);
    // Cleared so that a later call reports only newer ones, while shown_ stays, so the cap of 10
    // spans all calls.
    unshown_[k] = 0;
  }
  std::fflush(f);
}

}  // namespace ostrel
