// What ostrelmethod derives from the model before a run, and the rescaling
// of the technique table and the stocks to the units of the first product's
// target.
#ifndef OSTREL_OSTREL_RELATIVETARGETS_H_
#define OSTREL_OSTREL_RELATIVETARGETS_H_

#include <cstdint>

#include "common/checkedarray.h"
#include "model/model.h"

namespace ostrel {

// Each technique's product: the highest product with a positive output.
// REQUIRES: every technique has a positive output.
array1<int64_t> outputindexof(const model& techniques);

// 0 where a target is 0, otherwise the target divided by targets[0].
array1<float> relativetargetsof(const array1<float>& targets);

// Divides every coefficient the model holds (both layers) and every stock by
// the relative target of its product, for the products whose target is not
// 0.  REQUIRES: targets, relativetargets and resources have the bounds 0..K
// of the model.
void scaletotargets(model& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets);

// Undoes scaletotargets by multiplying the same elements back.
void unscalefromtargets(model& techniques, array1<float>& resources,
                        const array1<float>& targets, const array1<float>& relativetargets);

// What a zero coefficient of each product [0..K] becomes under
// scaletotargets: 0 / its relative target where its target is not 0
// (a zero, or NaN where the relative target is 0 or NaN), else +0.0.
array1<float> scaledzerosof(const array1<float>& targets, const array1<float>& relativetargets);

// Gives every technique an entry, +0.0 where it had none, in both layers
// for each product j with zeros[j] not a zero: so that rescaling makes
// every coefficient of such a product what it makes of a zero.  Memory
// grows by T per such product (only a target too small beside the first's,
// or a first target that is infinite, makes one).
void holdzerosof(model& techniques, const array1<float>& zeros);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_RELATIVETARGETS_H_
