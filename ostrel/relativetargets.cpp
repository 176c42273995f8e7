// Relative targets, each technique's product, and the rescaling of the model
// to the units of the first product's target.
#include "ostrel/relativetargets.h"

namespace ostrel {

array1<int64_t> outputindexof(const array3<float>& techniques) {
  array1<int64_t> outputindex("outputindex", 1, techniques.hi1());
  // Products upwards: the highest product with a positive output wins.
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    for (int64_t j = 0; j <= techniques.hi3(); j++) {
      if (techniques(t, 0, j) > 0.0f) outputindex[t] = j;
    }
  }
  return outputindex;
}

array1<float> relativetargetsof(const array1<float>& targets) {
  array1<float> relativetargets("relativetargets", targets.lo(), targets.hi());
  for (int64_t j = 0; j <= targets.hi(); j++) {
    relativetargets[j] = targets[j] == 0.0f ? 0.0f : targets[j] / targets[0];
  }
  return relativetargets;
}

// Every element is scaled by its own product's relative target, so a
// coefficient keeps its meaning in the new units whichever technique holds
// it.  A product whose target is 0 keeps its units.
void scaletotargets(array3<float>& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets) {
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j <= techniques.hi3(); j++) {
        if (targets[j] != 0.0f) techniques(t, s, j) = techniques(t, s, j) / relativetargets[j];
      }
    }
  }
  for (int64_t j = 0; j <= targets.hi(); j++) {
    if (targets[j] != 0.0f) resources[j] = resources[j] / relativetargets[j];
  }
}

void unscalefromtargets(array3<float>& techniques, array1<float>& resources,
                        const array1<float>& targets, const array1<float>& relativetargets) {
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    for (int64_t s = 0; s <= 1; s++) {
      for (int64_t j = 0; j <= techniques.hi3(); j++) {
        if (targets[j] != 0.0f) techniques(t, s, j) = techniques(t, s, j) * relativetargets[j];
      }
    }
  }
  for (int64_t j = 0; j <= targets.hi(); j++) {
    if (targets[j] != 0.0f) resources[j] = resources[j] * relativetargets[j];
  }
}

}  // namespace ostrel
