#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "setup/csvtable.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// Warns of the first of `headers`[1..n] whose name an earlier one has
// already, and counts the further ones that repeat a name.  `what` is
// "product" or "technique"; `at` goes before "warning".
void comparenames(const csvtree& tree, const array1<cellref>& headers, int64_t n,
                  const std::string& what, const std::string& at, warninglog& log) {
  // A table may name a million techniques: the names are compared by hash
  // first, and only the few whose hashes agree are compared whole, so the
  // names are never all held at once.
  struct keyed {
    uint64_t hash;
    int64_t index;
  };
  std::vector<keyed> keys;
  keys.reserve(static_cast<size_t>(std::max<int64_t>(n, 0)));
  for (int64_t j = 1; j <= n; ++j) {
    const std::string name = headername(tree, headers[j]);
    if (name.empty()) continue;
    keys.push_back({std::hash<std::string>{}(name), j});
  }
  std::sort(keys.begin(), keys.end(), [](const keyed& a, const keyed& b) {
    return a.hash != b.hash ? a.hash < b.hash : a.index < b.index;
  });
  int64_t first = 0, second = 0, repeats = 0;
  std::string shared;
  std::vector<std::pair<std::string, int64_t>> distinct;  // of one hash: each name and its first header
  for (size_t a = 0, b; a < keys.size(); a = b) {
    for (b = a + 1; b < keys.size() && keys[b].hash == keys[a].hash;) ++b;
    if (b - a == 1) continue;
    distinct.clear();
    // In header order within the hash, so a name's first header comes first.
    for (size_t k = a; k < b; ++k) {
      std::string name = headername(tree, headers[keys[k].index]);
      auto found = std::find_if(distinct.begin(), distinct.end(),
                                [&](const auto& d) { return d.first == name; });
      if (found == distinct.end()) {
        distinct.emplace_back(std::move(name), keys[k].index);
        continue;
      }
      ++repeats;
      if (second == 0 || keys[k].index < second) {
        first = found->second;
        second = keys[k].index;
        shared = found->first;
      }
    }
  }
  if (repeats == 0) return;
  std::string line = at + "warning: " + what + "s " + std::to_string(first) + " and " +
                     std::to_string(second) + " are both named " + shownname(shared);
  const int64_t more = repeats - 1;
  if (more > 0) {
    line += " (and " + std::to_string(more) + " more " + what +
            (more == 1 ? " repeats" : "s repeat") + " an earlier name)";
  }
  log.add(warninglog::kind::names, line + "; the report cannot tell them apart");
}

}  // namespace

void warnsharednames(const csvtable& techniquetable, warninglog& log) {
  const csvtree& tree = techniquetable.tree;
  const array1<cellref>& rows = techniquetable.rowheaders;
  // The products are named by the first half of the data rows.
  comparenames(tree, rows, std::max<int64_t>(rows.hi(), 0) / 2, "product", tree.source() + ": ",
               log);
  const array1<cellref>& cols = techniquetable.colheaders;
  comparenames(tree, cols, cols.hi(), "technique", tree.source() + ":1: ", log);
}

}  // namespace ostrel
