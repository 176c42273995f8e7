#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "setup/planfigures.h"

namespace ostrel {

planfigures measureplan(const asreadmodel& kept, const planningproblem& problem, bool indouble) {
  const int64_t K = problem.techniques.K();
  const array1<float>& intensities = problem.intensities;
  const array1<float>& targets = problem.targets;
  planfigures f;
  f.stock = kept.stocks;
  f.output = array1<float>("output", 0, K);
  f.used = array1<float>("used", 0, K);
  f.left = array1<float>("left", 0, K);
  f.level = array1<float>("level", 0, K);

  // The lists run techniques upwards, so each product's terms are added in
  // that order.  A technique counts only where its coefficient is not 0:
  // one that runs without limit adds nothing to what it does not touch.
  if (indouble) {
    // Summed in double and rounded once: a use that the double sum keeps
    // within a stock is shown within it, since rounding to the nearest
    // float keeps order and the stock is a float.
    std::vector<double> output(static_cast<size_t>(K + 1), 0.0), used(static_cast<size_t>(K + 1), 0.0);
    for (const coefficient& c : kept.outputs) {
      output[static_cast<size_t>(c.product)] += static_cast<double>(c.value) * intensities[c.technique];
    }
    for (const coefficient& c : kept.inputs) {
      used[static_cast<size_t>(c.product)] += static_cast<double>(c.value) * intensities[c.technique];
    }
    for (int64_t j = 0; j <= K; j++) {
      f.output[j] = static_cast<float>(output[static_cast<size_t>(j)]);
      f.used[j] = static_cast<float>(used[static_cast<size_t>(j)]);
    }
  } else {
    for (const coefficient& c : kept.outputs) {
      float term = c.value * intensities[c.technique];
      f.output[c.product] = term + f.output[c.product];
    }
    for (const coefficient& c : kept.inputs) {
      float term = c.value * intensities[c.technique];
      f.used[c.product] = term + f.used[c.product];
    }
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int64_t j = 0; j <= K; j++) {
    f.left[j] = f.stock[j] - f.used[j];
    if (targets[j] > 0.0f) {
      f.level[j] = f.output[j] / targets[j];
      f.bylevel.push_back(j);
    } else {
      f.level[j] = nan;
    }
  }
  // Stable, so equal levels stay in product order.
  std::stable_sort(f.bylevel.begin(), f.bylevel.end(), [&](int64_t a, int64_t b) {
    const float la = f.level[a], lb = f.level[b];
    if (std::isnan(la)) return false;
    if (std::isnan(lb)) return true;
    return la < lb;
  });
  f.planlevel = nan;
  if (!f.bylevel.empty() && !std::isnan(f.level[f.bylevel.front()])) {
    f.levelproduct = f.bylevel.front();
    f.planlevel = f.level[f.levelproduct];
  }
  return f;
}

bool bindingstock(float stock, float used) {
  return stock > 0.0f && static_cast<double>(used) >= 0.9999 * static_cast<double>(stock);
}

}  // namespace ostrel
