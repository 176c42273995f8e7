// The unit's entry: checks the model, measures every target relative to the
// first product's, rescales the technique table and the stocks to those
// units, runs the optimisation and scales the two back.
#include <string>

#include "ostrel/ostrel.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"

namespace ostrel {

void checkcounts(const array3<float>& techniques, const array1<float>& targets,
                 const array1<float>& resources) {
  const int64_t products = techniques.hi3() - techniques.lo3() + 1;
  if (targets.size() != products) {
    throw invalidmodel(invalidmodel::reason::targetcount, targets.size(), products, 0);
  }
  if (resources.size() != products) {
    throw invalidmodel(invalidmodel::reason::resourcecount, resources.size(), products, 0);
  }
}

void checkmodel(const array3<float>& techniques, const array1<float>& targets,
                const array1<float>& resources, const array1<float>& multipliers,
                const array1<float>& intensities) {
  const int64_t products = techniques.hi3() - techniques.lo3() + 1;
  const int64_t T = techniques.hi1();
  checkcounts(techniques, targets, resources);
  // Techniques upwards: the first without output is named.  A technique's
  // outputs are looked at up to the first above 0.
  for (int64_t t = 1; t <= T; t++) {
    const auto o = techniques.row<0>(t, 0);
    int64_t j = 0;
    while (j <= techniques.hi3() && !(o[j] > 0.0f)) j++;
    if (j > techniques.hi3()) throw invalidmodel(invalidmodel::reason::nooutput, 0, products, t);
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

void ostrelmethod(array3<float>& techniques, array1<float>& targets, array1<float>& resources,
                  array1<float>& multipliers, array1<float>& intensities,
                  runresult* result) {
  checkmodel(techniques, targets, resources, multipliers, intensities);

  array1<int64_t> outputindex = outputindexof(techniques);
  stepsize = kStartStepsize;
  array1<float> relativetargets = relativetargetsof(targets);
  scaletotargets(techniques, resources, targets, relativetargets);
  runstate run(outputindex, techniques, relativetargets, resources, multipliers, intensities);
  try {
    run.indexedmethod();
  } catch (...) {
    // The caller gets its technique table and stocks back on every way out.
    unscalefromtargets(techniques, resources, targets, relativetargets);
    throw;
  }
  unscalefromtargets(techniques, resources, targets, relativetargets);
  if (result != nullptr) *result = run.result();
}

}  // namespace ostrel
