// Small planning models for the optimiser's tests, written as tables.
#ifndef OSTREL_TESTS_OPTIMISER_MODEL_H_
#define OSTREL_TESTS_OPTIMISER_MODEL_H_

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/checkedarray.h"
#include "model/model.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"

namespace ostrel {

using floats = std::vector<float>;
using table = std::vector<floats>;

inline array1<float> vector0(const char* name, const floats& values) {
  array1<float> a(name, 0, static_cast<int64_t>(values.size()) - 1);
  for (size_t i = 0; i < values.size(); i++) a[static_cast<int64_t>(i)] = values[i];
  return a;
}

inline void setall(array1<float>& a, const floats& values) {
  for (size_t i = 0; i < values.size(); i++) a[a.lo() + static_cast<int64_t>(i)] = values[i];
}

inline floats valuesof(const array1<float>& a) {
  return floats(a.data(), a.data() + a.size());
}

// The bit patterns of a's elements, for comparing results bit for bit.
inline std::vector<uint32_t> bitsof(const array1<float>& a) {
  std::vector<uint32_t> out;
  for (int64_t i = a.lo(); i <= a.hi(); i++) out.push_back(std::bit_cast<uint32_t>(a[i]));
  return out;
}

// The dense technique table from one row of outputs and one row of inputs
// (stored negative) per technique; `products` columns each.
inline array3<float> densetable(int64_t products, const table& outputs, const table& inputs) {
  int64_t T = static_cast<int64_t>(outputs.size());
  array3<float> techniques("techniques", 1, T, 0, 1, 0, products - 1);
  for (int64_t t = 1; t <= T; t++) {
    for (int64_t j = 0; j < products; j++) {
      techniques(t, 0, j) = outputs[t - 1][j];
      techniques(t, 1, j) = inputs[t - 1][j];
    }
  }
  return techniques;
}

// The same as a model: its coefficients that are not 0.
inline model techniquetable(int64_t products, const table& outputs, const table& inputs) {
  return modelfromdense(densetable(products, outputs, inputs));
}

// Technique t's coefficient of product j in layer 0 (outputs) or 1
// (inputs, negated); 0 where the model holds none.
inline float at(const model& m, int64_t t, int64_t layer, int64_t j) {
  return layer == 0 ? outputof(m, t, j) : inputof(m, t, j);
}

// Sets technique t's coefficient of product j in one layer, through the
// dense table: for tests that change a model after making it.
inline void setat(model& m, int64_t t, int64_t layer, int64_t j, float value) {
  array3<float> dense = densefrommodel(m);
  dense(t, layer, j) = value;
  m = modelfromdense(dense);
}

// A model and a run over it, the working arrays already claimed.  The run
// sees the targets as given (no relative targets, no rescaling); multipliers
// start at 1 and intensities at 0.
struct testrun {
  testrun(const table& outputs, const table& inputs, const floats& targetvalues,
          const floats& resourcevalues)
      : testrun(techniquetable(static_cast<int64_t>(targetvalues.size()), outputs, inputs),
                targetvalues, resourcevalues) {}
  // The same over a model given by its entries, for models too large to
  // write out densely.
  testrun(model m, const floats& targetvalues, const floats& resourcevalues)
      : techniques(std::move(m)),
        targets(vector0("targets", targetvalues)),
        resources(vector0("resources", resourcevalues)),
        multipliers("multipliers", 0, techniques.K()),
        intensities("intensities", 1, techniques.T()),
        outputindex(outputindexof(techniques)),
        run(outputindex, techniques, targets, resources, multipliers, intensities) {
    multipliers.fill(1.0f);
    run.claimheapspace();
  }
  testrun(const testrun&) = delete;
  testrun& operator=(const testrun&) = delete;

  model techniques;
  array1<float> targets;
  array1<float> resources;
  array1<float> multipliers;
  array1<float> intensities;
  array1<int64_t> outputindex;
  runstate run;
};

}  // namespace ostrel

#endif  // OSTREL_TESTS_OPTIMISER_MODEL_H_
