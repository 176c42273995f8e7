// The unit's entry: checks the model, measures every target relative to the
// first product's, rescales the technique table and the stocks to those
// units, runs the optimisation and scales the two back.
#include <string>
#include <utility>

#include "ostrel/ostrel.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"

namespace ostrel {

void checkcounts(const model& techniques, const array1<float>& targets,
                 const array1<float>& resources) {
  const int64_t products = techniques.products;
  if (targets.size() != products) {
    throw invalidmodel(invalidmodel::reason::targetcount, targets.size(), products, 0);
  }
  if (resources.size() != products) {
    throw invalidmodel(invalidmodel::reason::resourcecount, resources.size(), products, 0);
  }
}

void checkmodel(const model& techniques, const array1<float>& targets,
                const array1<float>& resources, const array1<float>& multipliers,
                const array1<float>& intensities) {
  const int64_t products = techniques.products;
  const int64_t T = techniques.T();
  checkcounts(techniques, targets, resources);
  // Techniques upwards: the first without output is named.  A technique's
  // outputs are looked at up to the first above 0.
  for (int64_t t = 1; t <= T; t++) {
    int64_t e = techniques.outputstart[t];
    const int64_t end = techniques.outputstart[t + 1];
    while (e < end && !(techniques.outputamount[static_cast<size_t>(e)] > 0.0f)) e++;
    if (e == end) throw invalidmodel(invalidmodel::reason::nooutput, 0, products, t);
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

void ostrelmethod(model& techniques, array1<float>& targets, array1<float>& resources,
                  array1<float>& multipliers, array1<float>& intensities,
                  runresult* result, int threads) {
  checkmodel(techniques, targets, resources, multipliers, intensities);

  array1<int64_t> outputindex = outputindexof(techniques);
  stepsize = kStartStepsize;
  array1<float> relativetargets = relativetargetsof(targets);
  // A coefficient the model does not hold is a zero, and stands for what
  // rescaling makes of one: a zero, unless the relative target is 0 or NaN.
  array1<float> zeros = scaledzerosof(targets, relativetargets);
  holdzerosof(techniques, zeros);
  scaletotargets(techniques, resources, targets, relativetargets);
  runstate run(outputindex, techniques, relativetargets, resources, multipliers, intensities);
  run.scaledzeros = std::move(zeros);
  run.threads = threads;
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
