/*
 * Tests the finished plan of the method before it is printed, throwing unplannable when a figure
 * is not finite or a product is used beyond its stock by more than rounding explains. Uses are
 * summed again in double from the model's inputs and held against an allowance that grows with the
 * number and size of the terms. The stocks come as a separate argument because planmodel copies
 * them before the run.
 */
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "setup/planguards.h"
#include "setup/shortestfloat.h"

namespace ostrel {

namespace {

std::string doubletext(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", x);
  return buf;
}

constexpr const char* kCannot = "; single precision cannot plan these tables";

}  // namespace

double roundingallowance(int64_t users, double stock, double size, double ratio) {
  const double roundings = static_cast<double>(users) + 4.0;
  // With 4 users, a stock of 100 and a size of 100, this is 8 * 200 / 2^22, about 0.00038. The
  // second term keeps the allowance above zero when stock and size are both 0.
  return roundings * std::ldexp(std::fabs(stock) + size, -22) +
         roundings * std::ldexp(std::fmax(1.0, std::fabs(ratio)), -148);
}

void checkplan(const modelnames& names, const array1<float>& stocks,
               const planningproblem& problem) {
  for (int64_t j = stocks.lo(); j <= stocks.hi(); j++) {
    // One unlimited stock ends the whole check, not just that product's part.
    if (stocks[j] == std::numeric_limits<float>::infinity()) return;
  }
  const array1<float>& intensities = problem.intensities;
  for (int64_t t = intensities.lo(); t <= intensities.hi(); t++) {
    if (!std::isfinite(intensities[t])) {
      throw unplannable("invalid model: the method's plan runs " + techniquenamed(names, t) +
                        " at " + shortestfloat(intensities[t]) + ", not a finite number" + kCannot);
    }
  }
  const array1<float>& valuations = problem.multipliers;
  for (int64_t j = valuations.lo(); j <= valuations.hi(); j++) {
    if (!std::isfinite(valuations[j])) {
      throw unplannable("invalid model: the method's plan values " + productnamed(names, j) +
                        " at " + shortestfloat(valuations[j]) + ", not a finite number" + kCannot);
    }
  }

  // A technique run backwards (ostrels) gives back what it uses: such a
  // plan is no plan, the warnings say so, and it is printed as it comes.
  for (int64_t t = intensities.lo(); t <= intensities.hi(); t++) {
    // The finiteness loops must come first: an intensity of -inf throws there instead of returning
    // here as a backward run.
    if (intensities[t] < 0.0f) return;
  }

  // Each use summed over the techniques upwards, from each technique's
  // inputs (stored negated); a product of two floats is exact in double.
  const model& techniques = problem.techniques;
  const int64_t K = techniques.K();
  const size_t products = static_cast<size_t>(K + 1);
  std::vector<double> used(products, 0.0), size(products, 0.0);
  std::vector<int64_t> users(products, 0);
  for (int64_t t = 1; t <= techniques.T(); t++) {
    for (int64_t e = techniques.inputstart[t]; e < techniques.inputstart[t + 1]; e++) {
      // A stored input of -2 at intensity 3 gives a use of 6. Terms of 5 and -3 leave used at 2
      // but size at 8, so cancelling terms do not shrink the allowance.
      const double term = (0.0 - static_cast<double>(techniques.inputamount[e])) * intensities[t];
      const size_t j = static_cast<size_t>(techniques.inputproduct[e]);
      used[j] += term;
      size[j] += std::fabs(term);
      users[j]++;
    }
  }
  const array1<float>& targets = problem.targets;
  for (int64_t j = 0; j <= K; j++) {
    const size_t i = static_cast<size_t>(j);
    const double stock = stocks[j];
    // A target of 30 against a first target of 10 gives 3; a product without a target counts as 1.
    const double ratio = targets[j] == 0.0f ? 1.0 : static_cast<double>(targets[j]) / targets[0];
    const double allowed = roundingallowance(users[i], stock, size[i], ratio);
    if (used[i] - stock > allowed) {
      throw unplannable("invalid model: the method's plan uses " + doubletext(used[i]) + " of " +
                        productnamed(names, j) + ", beyond its stock of " +
                        shortestfloat(stocks[j]) + " by more than rounding allows (" +
                        doubletext(allowed) + ")" + kCannot);
    }
  }
}

}  // namespace ostrel
