#include <cstdint>
#include <vector>

#include "simplex/planninglp.h"

namespace ostrel {

lpfailure buildnetlp(const model& techniques, const array1<float>& targets,
                     const array1<float>& resources, planninglp& lp) {
  std::vector<char> used;
  lpfailure failure = refusemodel(techniques, targets, resources, lpbalance::net, used);
  if (!failure.ok()) return failure;
  const int64_t T = techniques.T();
  const int64_t products = techniques.products;

  // A product has a row when it has a target or some technique makes or
  // uses it; any other row would read 0 >= -stock, which the refusals have
  // made true.
  std::vector<char> touched = used;
  size_t entries = 0;
  for (int64_t t = 1; t <= T; t++) {
    eachproductof(techniques, t, [&](int64_t j, float makes, float negatedused) {
      touched[static_cast<size_t>(j)] |= static_cast<char>(makes != 0.0f || negatedused != 0.0f);
      // A technique that makes as much as it uses has no entry: a float
      // sum is 0 exactly when the true one is.
      entries += makes + negatedused != 0.0f;
    });
  }
  lp = planninglp();
  lp.net = true;
  lp.techniques = T;
  lp.products = products;
  std::vector<int32_t> rowof(static_cast<size_t>(products), -1);
  for (int64_t j = 0; j < products; j++) {
    if (!touched[static_cast<size_t>(j)] && !(targets[j] > 0.0f)) continue;
    rowof[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<double>(resources[j]));
    lp.rowtarget.push_back(targets[j] > 0.0f ? static_cast<double>(targets[j]) : 0.0);
  }
  lp.targetrows = lp.rows();

  // An input under the 30 MiB limit holds fewer than 2^24 cells, so the
  // count fits the solver's 32-bit indices.
  entries += static_cast<size_t>(lp.rows());
  lp.row.reserve(entries);
  lp.value.reserve(entries);
  lp.input.reserve(entries);
  lp.start.reserve(static_cast<size_t>(T) + 2);
  lp.start.push_back(0);
  for (int64_t t = 1; t <= T; t++) {
    eachproductof(techniques, t, [&](int64_t j, float makes, float negatedused) {
      if (makes + negatedused == 0.0f) return;
      lp.row.push_back(rowof[static_cast<size_t>(j)]);
      lp.value.push_back(makes);
      // Negating back is exact.
      lp.input.push_back(-negatedused);
    });
    lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  }
  for (int64_t r = 0; r < lp.rows(); r++) {
    const double target = lp.rowtarget[static_cast<size_t>(r)];
    if (!(target > 0.0)) continue;
    lp.row.push_back(static_cast<int32_t>(r));
    lp.value.push_back(-static_cast<float>(target));
    lp.input.push_back(0.0f);
  }
  lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  return lpfailure();
}

}  // namespace ostrel
