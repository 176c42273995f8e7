// A production model held by its non-zero coefficients: what each technique
// makes and uses of each product per unit of intensity.  Memory grows with
// the non-zeros plus the techniques, never with techniques x products.
//
// Products are numbered 0..K, techniques 1..T.  A coefficient is kept when
// it is not 0 (x != 0.0f: so -0.0 is dropped and NaN kept); one that a later
// rescaling turns into 0 stays in its place, so readers test the value
// where a zero matters.
#ifndef OSTREL_MODEL_MODEL_H_
#define OSTREL_MODEL_MODEL_H_

#include <cstdint>
#include <vector>

#include "common/checkedarray.h"

namespace ostrel {

struct model {
  int64_t techniques = 0;  // T
  int64_t products = 0;    // K + 1

  // Technique t's outputs are the entries outputstart[t] ..
  // outputstart[t + 1] - 1, products strictly upwards; outputstart has T + 2
  // entries and outputstart[0] = outputstart[1] = 0.  outputamount is what
  // the technique makes of the product, as read.
  std::vector<int64_t> outputstart;
  std::vector<int32_t> outputproduct;
  std::vector<float> outputamount;
  // The inputs likewise.  inputamount is stored negated, as the method
  // works with it: 0.0f - the amount used, as read.
  std::vector<int64_t> inputstart;
  std::vector<int32_t> inputproduct;
  std::vector<float> inputamount;

  int64_t K() const { return products - 1; }
  int64_t T() const { return techniques; }
  int64_t outputcount() const { return static_cast<int64_t>(outputproduct.size()); }
  int64_t inputcount() const { return static_cast<int64_t>(inputproduct.size()); }
};

// One direction of a model, outputs or inputs, as its three arrays: for
// the loops that walk a technique's entries.
struct modelside {
  const int64_t* start;    // technique t's entries are start[t] .. start[t + 1] - 1
  const int32_t* product;  // products strictly upwards within a technique
  const float* amount;
};
inline modelside outputsof(const model& m) {
  return {m.outputstart.data(), m.outputproduct.data(), m.outputamount.data()};
}
inline modelside inputsof(const model& m) {
  return {m.inputstart.data(), m.inputproduct.data(), m.inputamount.data()};
}

// The entry of technique t for product j in `side`, or -1 when there is
// none (a binary search).  REQUIRES: 1 <= t <= T.
int64_t findentry(const modelside& side, int64_t t, int64_t j);

// One (technique, product) pair of a model: what the technique uses and
// makes of the product, as read (`uses` not negated).
struct modelentry {
  int32_t technique;  // 1..T
  int32_t product;    // 0..K
  float uses;
  float makes;
};

// An empty model of T techniques and `products` products.
model emptymodel(int64_t techniques, int64_t products);

// The model of `entries`, keeping each amount that is not 0.
// REQUIRES: entries run techniques upwards and products strictly upwards
// within a technique; 1 <= technique <= T and 0 <= product < products.
// Throws notenoughmemory when the model does not fit.
model modelfromentries(int64_t techniques, int64_t products,
                       const std::vector<modelentry>& entries);

// What technique t makes of product j, or +0.0 when that is no entry: a
// checked lookup for tests and tools (a binary search).  Throws
// rangecheckerror for t or j out of bounds.
float outputof(const model& m, int64_t t, int64_t j);
// What technique t uses of product j, negated (0.0f - the amount), or +0.0
// when that is no entry.
float inputof(const model& m, int64_t t, int64_t j);

// The dense technique array [1..T, 0..1, 0..K] (layer 0 outputs, layer 1
// inputs negated, +0.0 where there is no entry), and back.  For tests and
// tools only: it takes T x 2(K + 1) floats.
array3<float> densefrommodel(const model& m);
model modelfromdense(const array3<float>& techniques);

}  // namespace ostrel

#endif  // OSTREL_MODEL_MODEL_H_
