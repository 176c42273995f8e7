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
#include "model/model.h"

namespace ostrel {

struct techniqueindex {
  // The non-zero inputs (layer 1) of each technique.
  array1<int64_t> inputstart;       // [1..T+1] technique t's first entry
  array1<int32_t> inputproducts;    // [entries] product j of each
  array1<float> inputcoefficients;  // [entries] coefficient(t, 1, j) of each
  // The inputs of the techniques that are swept rather than walked, as runs
  // of products: technique t's runs are segmentstart[t] .. segmentstart[t + 1]
  // - 1, run s the products segmentfrom[s] .. segmentto[s] - 1, upwards.  A
  // run starts at an input and ends after one that more than kSegmentGap
  // zero coefficients follow (or none), so the runs hold every non-zero
  // input and no long stretch of zeros.  A walked technique has no runs.
  array1<int64_t> segmentstart;  // [1..T+1]
  array1<int32_t> segmentfrom;   // [runs]
  array1<int32_t> segmentto;     // [runs]
  // The coefficients over the runs, zeros included: run s's product j is
  // segmentcoefficients[segmentbase[s] + j - segmentfrom[s]].
  array1<int64_t> segmentbase;          // [0..runs]
  array1<float> segmentcoefficients;    // [covered products]
  // The non-zero outputs (layer 0) of each technique.
  array1<int64_t> outputstart;      // [1..T+1] technique t's first entry
  array1<int32_t> outputproducts;   // [entries] product j of each
  array1<float> outputcoefficients; // [entries] coefficient(t, 0, j) of each
  // The non-zero inputs again, product by product.
  array1<int64_t> columnstart;         // [0..K+1] product j's first entry
  array1<int32_t> columntechniques;    // [entries] technique t of each
  array1<float> columncoefficients;    // [entries] coefficient(t, 1, j) of each
  // The columns of each group of four products 4g..4g+3 (the groups below
  // K + 1) side by side, as far as the shortest of the four goes: entry
  // groupstart[g] + 4 s + l is entry columnstart[4 g + l] + s of the
  // columns, for s below that shortest length.  Made by groupcolumns; empty
  // unless productmajor.
  array1<int64_t> groupstart;         // [0..groups]
  array1<int32_t> grouptechniques;    // [entries] technique t of each
  array1<float> groupcoefficients;    // [entries] coefficient(t, 1, j) of each
  // The users of each product: its negative inputs, product by product.
  array1<int64_t> userstart;  // [0..K+1] product j's first entry
  array1<int32_t> users;      // [entries] technique t of each
  // Bitmaps of the users of the products that have many: bit t of product
  // j's bitmap, word userbitsat[j] + t / 64, bit t % 64 of userbits, is set
  // when technique t is one of j's users.  userbitsat[j] is -1 for a product
  // without a bitmap.  Made by mapusers, not by indextechniques.
  array1<int64_t> userbitsat;  // [0..K]
  array1<uint64_t> userbits;   // [words]
  // True when availability is summed product by product: when a sweep
  // technique by technique would walk more entries as lists than it would
  // read over the runs of dense techniques.
  bool productmajor = false;
  // True when every input coefficient is finite: then an input times a zero
  // intensity or increment is a zero.
  bool finiteinputs = true;
  // True when every non-zero input coefficient is below 0: every input is
  // a use.
  bool negativeinputs = true;

  // True when technique t is swept over the runs of its inputs rather than
  // walked over their list: when they fill more than three quarters of the
  // runs (each counted kRunCost longer).  A plain loop vectorises and a
  // walk over a list does not, but a raise walks a list in one pass
  // (raisealongside) and reads only the non-zero inputs, which wins until
  // the runs are mostly inputs.
  // REQUIRES: 1 <= t <= T.
  bool denseinputs(int64_t t) const {
    const auto start = segmentstart.unchecked<1>();
    return start[t + 1] > start[t];
  }
};

// Fills groupstart, grouptechniques and groupcoefficients of `x` from its
// columns.  REQUIRES: columnstart, columntechniques and columncoefficients
// are made.
void groupcolumns(techniqueindex& x);

// Makes the user bitmaps of `x` for T techniques: one for every product with
// at least `leastusers` users, and at least T / kMappedUsersShare of them,
// where looking through techniques in some order for the first user of
// the product is likely to end in a few steps.  REQUIRES: userstart and
// users are made.
void mapusers(techniqueindex& x, int64_t T, int64_t leastusers);
// What a run passes as leastusers: below this many users a scan of the
// product's list costs no more than looking for the first.
constexpr int64_t kLeastMappedUsers = 32;
constexpr int64_t kMappedUsersShare = 32;

// Zeros within a run of a swept technique's inputs: a longer stretch of
// zero coefficients splits the run.
constexpr int64_t kSegmentGap = 16;
// What starting a run costs, as so many more products to sweep: about one
// group of four and what is left over after the groups.
constexpr int64_t kRunCost = 4;

// Indexes the model `techniques`.  A zero test: -0.0 counts as zero, NaN as
// non-zero.  zeros[j] is what a coefficient of product j that the model does
// not hold stands for within a run (the rescaled zero); +0.0 when `zeros`
// is empty.  REQUIRES: zeros is empty or has K + 1 entries.
techniqueindex indextechniques(const model& techniques, const array1<float>& zeros = {});

}  // namespace ostrel

#endif  // OSTREL_OSTREL_TECHNIQUEINDEX_H_
