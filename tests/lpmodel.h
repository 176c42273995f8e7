// Small models of the planning program for the tests of the optimisers that
// solve it: written as the tables give them, or drawn at random.
#ifndef OSTREL_TESTS_LPMODEL_H_
#define OSTREL_TESTS_LPMODEL_H_

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/checkedarray.h"
#include "model/model.h"

namespace ostrel {

using floats = std::vector<float>;

// A model as the tables give it: per technique its outputs and its inputs
// (as read, not negated), per product a target and a stock.
struct lpmodel {
  std::vector<floats> outputs;
  std::vector<floats> inputs;
  floats targets;
  floats stocks;

  ostrel::model techniques() const {
    const int64_t T = static_cast<int64_t>(outputs.size());
    const int64_t K = static_cast<int64_t>(targets.size()) - 1;
    array3<float> a("techniques", 1, T, 0, 1, 0, K);
    for (int64_t t = 1; t <= T; t++) {
      for (int64_t j = 0; j <= K; j++) {
        a(t, 0, j) = outputs[t - 1][j];
        a(t, 1, j) = 0.0f - inputs[t - 1][j];  // stored negated, as the program stores them
      }
    }
    return modelfromdense(a);
  }
  array1<float> vector(const floats& v, const char* name) const {
    array1<float> a(name, 0, static_cast<int64_t>(v.size()) - 1);
    for (size_t j = 0; j < v.size(); j++) a[static_cast<int64_t>(j)] = v[j];
    return a;
  }
};

// The tests' own pseudo-random numbers, a linear congruential generator.
struct lcg {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  }
  double uniform() { return static_cast<double>(next()) / 2147483648.0; }  // [0, 1)
};

// A random model (from `random`'s sequence): 2 to 8 products, 1 to 8
// techniques, coefficients over eight orders of magnitude and many zeros,
// product 0 with a target, every technique using some stock.
inline lpmodel randommodel(lcg& random) {
  auto next = [&]() { return random.next(); };
  auto uniform = [&]() { return random.uniform(); };
  const int products = 2 + static_cast<int>(next() % 7);
  const int T = 1 + static_cast<int>(next() % 8);
  lpmodel m;
  m.targets.assign(static_cast<size_t>(products), 0.0f);
  m.stocks.assign(static_cast<size_t>(products), 0.0f);
  for (int j = 0; j < products; j++) {
    if (next() % 2 == 0) m.targets[static_cast<size_t>(j)] = static_cast<float>(std::pow(10.0, 4 * uniform() - 2));
    if (next() % 5 != 0) m.stocks[static_cast<size_t>(j)] = static_cast<float>(std::pow(10.0, 6 * uniform() - 2));
  }
  m.targets[0] = 1;
  for (int t = 0; t < T; t++) {
    floats out(static_cast<size_t>(products), 0.0f), in(static_cast<size_t>(products), 0.0f);
    for (int j = 0; j < products; j++) {
      const uint32_t r = next() % 4;
      const float c = static_cast<float>(std::pow(10.0, 8 * uniform() - 4));
      if (r == 0) out[static_cast<size_t>(j)] = c;
      if (r == 1) in[static_cast<size_t>(j)] = c;
    }
    in[next() % static_cast<uint32_t>(products)] = 0.5f;  // every technique uses a stock
    m.outputs.push_back(out);
    m.inputs.push_back(in);
  }
  return m;
}

}  // namespace ostrel

#endif  // OSTREL_TESTS_LPMODEL_H_
