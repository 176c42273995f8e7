/*
 * Moves a long-table model into the optimiser's arrays, leaving its names in `read`.
 */
#include <utility>

#include "setup/planningproblem.h"

namespace ostrel {

planningproblem setuplongproblem(longmodel& read) {
  // Both sizes are taken before the move below, after which read.amounts can no longer be relied
  // on for them.
  const int64_t t_count = read.amounts.T();
  const int64_t r = read.amounts.products;
  planningproblem p;
  p.techniques = std::move(read.amounts);

  p.targets = array1<float>("targets", 0, r - 1);
  p.resources = array1<float>("resources", 0, r - 1);
  for (int64_t j = 0; j < r; ++j) {
    p.targets[j] = read.targets[static_cast<size_t>(j)];
    p.resources[j] = read.stocks[static_cast<size_t>(j)];
  }
  // Assigning an empty vector releases the storage, where clear() would keep the capacity.
  read.targets = std::vector<float>();
  read.stocks = std::vector<float>();
  p.multipliers = array1<float>("multipliers", 0, r - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  return p;
}

}  // namespace ostrel
