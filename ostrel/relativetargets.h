// What ostrelmethod derives from the model before a run, and the rescaling
// of the technique table and the stocks to the units of the first product's
// target.
#ifndef OSTREL_OSTREL_RELATIVETARGETS_H_
#define OSTREL_OSTREL_RELATIVETARGETS_H_

#include <cstdint>

#include "common/checkedarray.h"

namespace ostrel {

// Each technique's product: the highest product with a positive output.
// REQUIRES: every technique has a positive output.
array1<int64_t> outputindexof(const array3<float>& techniques);

// 0 where a target is 0, otherwise the target divided by targets[0].
array1<float> relativetargetsof(const array1<float>& targets);

// Divides every element of the technique table (both layers) and every stock
// by the relative target of its product, for the products whose target is
// not 0.  REQUIRES: targets, relativetargets and resources have the bounds
// 0..K of the technique table.
void scaletotargets(array3<float>& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets);

// Undoes scaletotargets by multiplying the same elements back.
void unscalefromtargets(array3<float>& techniques, array1<float>& resources,
                        const array1<float>& targets, const array1<float>& relativetargets);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_RELATIVETARGETS_H_
