// The technique index: where the non-zero coefficients of a technique table
// are, technique by technique and product by product, so that a sweep costs
// what the table holds rather than T x (K + 1).
//
// Indexing: every array is indexed by what its comment names, technique
// numbers t in 1..T, product numbers j in 0..K or entry positions from 0,
// and read with those same indices whether checked ([]) or through an
// unchecked view in an inner loop.  A start array gives half-open ranges:
// technique t's inputs are the entries inputstart[t] .. inputstart[t + 1] - 1,
// product j's users userstart[j] .. userstart[j + 1] - 1.  Within a technique
// entries go products upwards, within a product techniques upwards.
//
// Invariant: the index describes the table that indextechniques was given,
// as it was then.  That table must not change while the index is in use: a
// coefficient made zero or non-zero afterwards would be read where it no
// longer is, or missed.  A run indexes its table once it is rescaled, and
// nothing changes the table until the run ends.
#ifndef OSTREL_OSTREL_TECHNIQUEINDEX_H_
#define OSTREL_OSTREL_TECHNIQUEINDEX_H_

#include <cstdint>

#include "common/checkedarray.h"

namespace ostrel {

struct techniqueindex {
  // The non-zero inputs (layer 1) of each technique.
  array1<int64_t> inputstart;       // [1..T+1] technique t's first entry
  array1<int32_t> inputproducts;    // [entries] product j of each
  array1<float> inputcoefficients;  // [entries] techniques(t, 1, j) of each
  // [1..T] technique t's inputs lie in products spanstart[t] .. spanend[t] - 1:
  // its first and one past its last non-zero input (0 and 0 for none).
  array1<int32_t> spanstart;
  array1<int32_t> spanend;
  // The non-zero outputs (layer 0) of each technique.
  array1<int64_t> outputstart;      // [1..T+1] technique t's first entry
  array1<int32_t> outputproducts;   // [entries] product j of each
  // The non-zero inputs again, product by product.
  array1<int64_t> columnstart;         // [0..K+1] product j's first entry
  array1<int32_t> columntechniques;    // [entries] technique t of each
  array1<float> columncoefficients;    // [entries] techniques(t, 1, j) of each
  // The users of each product: its negative inputs, product by product.
  array1<int64_t> userstart;  // [0..K+1] product j's first entry
  array1<int32_t> users;      // [entries] technique t of each
  // True when availability is summed product by product: when a sweep
  // technique by technique would walk more entries as lists than it would
  // read over the spans of dense techniques.
  bool productmajor = false;
  // True when every input coefficient is finite: then an input times a zero
  // intensity or increment is a zero.
  bool finiteinputs = true;

  // True when technique t is swept over the span of its inputs rather than
  // walked over their list: when they fill more than a quarter of the span,
  // since a plain loop vectorises and a walk over a list does not.
  // REQUIRES: 1 <= t <= T.
  bool denseinputs(int64_t t) const {
    const auto start = inputstart.unchecked<1>();
    const int64_t inputs = start[t + 1] - start[t];
    return inputs * 4 > spanend.unchecked<1>()[t] - spanstart.unchecked<1>()[t];
  }
};

// Indexes `techniques` [1..T, 0..1, 0..K].  A zero test: -0.0 counts as zero,
// NaN as non-zero.
techniqueindex indextechniques(const array3<float>& techniques);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_TECHNIQUEINDEX_H_
