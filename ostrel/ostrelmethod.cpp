// The unit's entry: checks the model, measures every target relative to the
// first product's, rescales the technique table and the stocks to those
// units, runs the optimisation and scales the two back.
#include <string>

#include "ostrel/ostrel.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// Refuses a model the run cannot work on, before anything is changed.
void checkmodel(const array3<float>& techniques, const array1<float>& targets,
                const array1<float>& resources, const array1<float>& multipliers,
                const array1<float>& intensities) {
  const int64_t products = techniques.hi3() - techniques.lo3() + 1;
  const int64_t T = techniques.hi1();
  if (targets.size() != products) {
    throw invalidmodel(invalidmodel::reason::targetcount, targets.size(), products, 0);
  }
  if (resources.size() != products) {
    throw invalidmodel(invalidmodel::reason::resourcecount, resources.size(), products, 0);
  }
  // Techniques upwards: the first without output is named.
  for (int64_t t = 1; t <= T; t++) {
    bool makes = false;
    for (int64_t j = 0; j <= techniques.hi3(); j++) {
      if (techniques(t, 0, j) > 0.0f) makes = true;
    }
    if (!makes) throw invalidmodel(invalidmodel::reason::nooutput, 0, products, t);
  }
  if (products > 0 && !(targets[0] > 0.0f)) {
    throw invalidmodel(invalidmodel::reason::firsttarget, 0, products, 0);
  }
  // The result arrays are the caller's to size; a mismatch is a programming
  // error, not a fault of the model.
  if (multipliers.size() != products) {
    throw rangecheckerror(std::string("multipliers has ") + std::to_string(multipliers.size()) +
                          " entries, the technique table " + std::to_string(products) +
                          " products");
  }
  if (intensities.size() != T) {
    throw rangecheckerror(std::string("intensities has ") + std::to_string(intensities.size()) +
                          " entries, the technique table " + std::to_string(T) + " techniques");
  }
}

// Divides (or, undoing, multiplies) every element of the technique table and
// every stock by the relative target of its product, where that target is
// not 0.
void rescaletoproducts(array3<float>& techniques, array1<float>& resources,
                       const array1<float>& targets, const array1<float>& relativetargets,
                       bool undo) {
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j <= techniques.hi3(); j++) {
        if (targets[j] == 0.0f) continue;
        float& element = techniques(t, s, j);
        element = undo ? element * relativetargets[j] : element / relativetargets[j];
      }
    }
  }
  for (int64_t j = 0; j <= targets.hi(); j++) {
    if (targets[j] == 0.0f) continue;
    resources[j] = undo ? resources[j] * relativetargets[j] : resources[j] / relativetargets[j];
  }
}

}  // namespace

void ostrelmethod(array3<float>& techniques, array1<float>& targets, array1<float>& resources,
                  array1<float>& multipliers, array1<float>& intensities) {
  checkmodel(techniques, targets, resources, multipliers, intensities);

  array1<int64_t> outputindex("outputindex", 1, techniques.hi1());
  stepsize = kStartStepsize;
  array1<float> relativetargets("relativetargets", targets.lo(), targets.hi());
  for (int64_t j = 0; j <= targets.hi(); j++) {
    relativetargets[j] = targets[j] == 0.0f ? 0.0f : targets[j] / targets[0];
  }
  // Products upwards: the highest product with a positive output wins.
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    for (int64_t j = 0; j <= techniques.hi3(); j++) {
      if (techniques(t, 0, j) > 0.0f) outputindex[t] = j;
    }
  }

  rescaletoproducts(techniques, resources, targets, relativetargets, false);
  runstate run(outputindex, techniques, relativetargets, resources, multipliers, intensities);
  try {
    run.indexedmethod();
  } catch (const initialsearchfailed&) {
    // The caller gets its technique table and stocks back either way.
    rescaletoproducts(techniques, resources, targets, relativetargets, true);
    throw;
  }
  rescaletoproducts(techniques, resources, targets, relativetargets, true);
}

}  // namespace ostrel
