// Relative targets, each technique's product, and the rescaling of the model
// to the units of the first product's target.
#include "ostrel/relativetargets.h"

#include <string>

#include "ostrel/float4.h"

namespace ostrel {

array1<int64_t> outputindexof(const array3<float>& techniques) {
  array1<int64_t> outputindex("outputindex", 1, techniques.hi1());
  // The highest product with a positive output wins: products downwards to
  // the first.
  for (int64_t t = 1; t <= techniques.hi1(); t++) {
    const auto o = techniques.row<0>(t, 0);
    for (int64_t j = techniques.hi3(); j >= 0; j--) {
      if (o[j] > 0.0f) {
        outputindex[t] = j;
        break;
      }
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

namespace {

// Multiplies (divide = false) or divides every element of product j, in both
// layers of every technique and in the stocks, by relativetargets[j], for
// every product whose target is not 0.  A sweep over the whole table: each
// element is changed on its own, so the order of the sweep does not matter.
void scalebyproduct(array3<float>& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets,
                    bool divide) {
  const int64_t n = techniques.hi3() - techniques.lo3() + 1;
  // The model check on entry guarantees these lengths; the sweep relies on them.
  if (targets.size() != n || relativetargets.size() != n || resources.size() != n) {
    throw rangecheckerror("targets, relative targets or stocks of another length than the "
                          "technique table's " + std::to_string(n) + " products");
  }
  const float* g = targets.data();
  const float* r = relativetargets.data();
  const int64_t rows = static_cast<int64_t>(techniques.elementcount()) / (n > 0 ? n : 1);
  float* e = techniques.data();
  // Four elements at a time: each lane is the scalar quotient or product,
  // kept where the target is not 0 (where it is, the lane keeps its value).
  for (int64_t row = 0; row < rows; row++) {
    float* x = e + row * n;
    int64_t j = 0;
    for (; j + 4 <= n; j += 4) {
      const float4 xv = load4(x + j), rv = load4(r + j);
      const float4 scaled = divide ? xv / rv : xv * rv;
      store4(x + j, select(load4(g + j) != splat(0.0f), scaled, xv));
    }
    for (; j < n; j++) {
      if (g[j] != 0.0f) x[j] = divide ? x[j] / r[j] : x[j] * r[j];
    }
  }
  float* stock = resources.data();
  for (int64_t j = 0; j < n; j++) {
    if (g[j] != 0.0f) stock[j] = divide ? stock[j] / r[j] : stock[j] * r[j];
  }
}

}  // namespace

// Every element is scaled by its own product's relative target, so a
// coefficient keeps its meaning in the new units whichever technique holds
// it.  A product whose target is 0 keeps its units.
void scaletotargets(array3<float>& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets) {
  scalebyproduct(techniques, resources, targets, relativetargets, true);
}

void unscalefromtargets(array3<float>& techniques, array1<float>& resources,
                        const array1<float>& targets, const array1<float>& relativetargets) {
  scalebyproduct(techniques, resources, targets, relativetargets, false);
}

}  // namespace ostrel
