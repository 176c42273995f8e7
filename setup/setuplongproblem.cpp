#include <utility>

#include "setup/planningproblem.h"

namespace ostrel {

planningproblem setuplongproblem(longmodel& read) {
  const auto t_count = static_cast<int64_t>(read.techniques.size());
  const auto r = static_cast<int64_t>(read.products.size());
  planningproblem p;
  model& m = p.techniques;
  m.techniques = t_count;
  m.products = r;
  m.outputstart = std::move(read.outputstart);
  m.outputproduct = std::move(read.outputproduct);
  m.outputamount = std::move(read.outputamount);
  m.inputstart = std::move(read.inputstart);
  m.inputproduct = std::move(read.inputproduct);
  m.inputamount = std::move(read.inputamount);
  // The model stores what a technique uses negated.
  for (float& x : m.inputamount) x = 0.0f - x;

  p.targets = array1<float>("targets", 0, r - 1);
  p.resources = array1<float>("resources", 0, r - 1);
  for (int64_t j = 0; j < r; ++j) {
    p.targets[j] = read.targets[static_cast<size_t>(j)];
    p.resources[j] = read.stocks[static_cast<size_t>(j)];
  }
  read.targets = std::vector<float>();
  read.stocks = std::vector<float>();
  p.multipliers = array1<float>("multipliers", 0, r - 1);
  p.intensities = array1<float>("intensities", 1, t_count);
  return p;
}

}  // namespace ostrel
