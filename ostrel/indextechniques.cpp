// Indexing a technique table: where its non-zero coefficients are, per
// technique and per product.
#include <bit>
#include <cmath>
#include <vector>

#include "ostrel/float4.h"
#include "ostrel/techniqueindex.h"

namespace ostrel {
namespace {

// Calls visit(j) for every j in 0..n-1, upwards, where c[j] or o[j] is not
// zero (NaN is not zero).  Most of a sparse table is zero: four entries at a
// time, a mask of the non-zero ones says where to look.
template <typename Visit>
void fornonzero(const float* c, const float* o, int64_t n, Visit visit) {
  int64_t j = 0;
  for (; j + 4 <= n; j += 4) {
    unsigned mask = lanemask((load4(c + j) != splat(0.0f)) | (load4(o + j) != splat(0.0f)));
    while (mask != 0) {
      visit(j + std::countr_zero(mask));
      mask &= mask - 1;
    }
  }
  for (; j < n; j++) {
    if (c[j] != 0.0f || o[j] != 0.0f) visit(j);
  }
}

}  // namespace

techniqueindex indextechniques(const array3<float>& techniques) {
  const int64_t T = techniques.hi1();
  const int64_t K = techniques.hi3();
  const int64_t n = K + 1;
  techniqueindex x;
  x.inputstart = array1<int64_t>("inputstart", 1, T + 1);
  x.outputstart = array1<int64_t>("outputstart", 1, T + 1);
  x.userstart = array1<int64_t>("userstart", 0, K + 1);
  x.columnstart = array1<int64_t>("columnstart", 0, K + 1);
  const auto in = x.inputstart.unchecked<1>();
  const auto out = x.outputstart.unchecked<1>();
  const auto by = x.userstart.unchecked<0>();
  const auto col = x.columnstart.unchecked<0>();

  // Counts first, so that every list is allocated once at its size: product
  // j's count goes to its successor's start, and the sums below turn counts
  // into starts.  The zero runs are skipped by pointer, from each row's
  // product 0.
  int64_t inputs = 0, outputs = 0;
  for (int64_t t = 1; t <= T; t++) {
    const float* c = &techniques.row<0>(t, 1)[0];
    const float* o = &techniques.row<0>(t, 0)[0];
    in[t] = inputs;
    out[t] = outputs;
    fornonzero(c, o, n, [&](int64_t j) {
      inputs += c[j] != 0.0f;
      outputs += o[j] != 0.0f;
      if (c[j] < 0.0f) by[j + 1]++;
      if (c[j] != 0.0f) col[j + 1]++;
    });
  }
  in[T + 1] = inputs;
  out[T + 1] = outputs;
  int64_t uses = 0;
  for (int64_t j = 0, entries = 0; j <= K; j++) {
    uses += by[j + 1];
    by[j + 1] = uses;
    entries += col[j + 1];
    col[j + 1] = entries;
  }

  x.inputproducts = array1<int32_t>("inputproducts", 0, inputs - 1);
  x.inputcoefficients = array1<float>("inputcoefficients", 0, inputs - 1);
  x.outputproducts = array1<int32_t>("outputproducts", 0, outputs - 1);
  x.outputcoefficients = array1<float>("outputcoefficients", 0, outputs - 1);
  x.users = array1<int32_t>("users", 0, uses - 1);
  x.columntechniques = array1<int32_t>("columntechniques", 0, inputs - 1);
  x.columncoefficients = array1<float>("columncoefficients", 0, inputs - 1);
  x.segmentstart = array1<int64_t>("segmentstart", 1, T + 1);
  std::vector<int32_t> segmentfrom, segmentto;
  const auto ip = x.inputproducts.unchecked<0>();
  const auto ic = x.inputcoefficients.unchecked<0>();
  const auto op = x.outputproducts.unchecked<0>();
  const auto oc = x.outputcoefficients.unchecked<0>();
  const auto u = x.users.unchecked<0>();
  const auto ct = x.columntechniques.unchecked<0>();
  const auto cc = x.columncoefficients.unchecked<0>();
  // Techniques upwards, so each product's entries come out techniques
  // upwards; nextuser[j] and nextentry[j] are where product j's next go.
  std::vector<int64_t> nextuser(n), nextentry(n);
  for (int64_t j = 0; j <= K; j++) {
    nextuser[j] = by[j];
    nextentry[j] = col[j];
  }
  for (int64_t t = 1; t <= T; t++) {
    const float* c = &techniques.row<0>(t, 1)[0];
    const float* o = &techniques.row<0>(t, 0)[0];
    int64_t ii = in[t], oi = out[t];
    fornonzero(c, o, n, [&](int64_t j) {
      if (c[j] != 0.0f) {
        ic[ii] = c[j];
        ip[ii++] = static_cast<int32_t>(j);
        cc[nextentry[j]] = c[j];
        ct[nextentry[j]++] = static_cast<int32_t>(t);
      }
      if (o[j] != 0.0f) {
        oc[oi] = o[j];
        op[oi++] = static_cast<int32_t>(j);
      }
      if (c[j] < 0.0f) u[nextuser[j]++] = static_cast<int32_t>(t);
    });
    // The runs of the inputs, and as many products as they cover.
    const size_t runs = segmentfrom.size();
    int64_t covered = 0;
    for (int64_t i = in[t]; i < ii; i++) {
      if (i == in[t] || ip[i] - segmentto.back() > kSegmentGap) {
        segmentfrom.push_back(ip[i]);
        segmentto.push_back(ip[i]);
      }
      covered += ip[i] + 1 - segmentto.back();
      segmentto.back() = ip[i] + 1;
    }
    // Walked as a list unless the inputs fill more than three quarters of
    // the runs, each run counted kRunCost products longer for what starting
    // it costs.
    const int64_t count = static_cast<int64_t>(segmentfrom.size() - runs);
    if (!((ii - in[t]) * 4 > (covered + count * kRunCost) * 3)) {
      segmentfrom.resize(runs);
      segmentto.resize(runs);
    }
    x.segmentstart[t] = static_cast<int64_t>(runs);
  }
  x.segmentstart[T + 1] = static_cast<int64_t>(segmentfrom.size());
  const int64_t runs = static_cast<int64_t>(segmentfrom.size());
  x.segmentfrom = array1<int32_t>("segmentfrom", 0, runs - 1);
  x.segmentto = array1<int32_t>("segmentto", 0, runs - 1);
  for (int64_t s = 0; s < runs; s++) {
    x.segmentfrom[s] = segmentfrom[static_cast<size_t>(s)];
    x.segmentto[s] = segmentto[static_cast<size_t>(s)];
  }
  // Entries the technique by technique sweep of availability would read
  // over runs and walk as lists.
  int64_t swept = 0, walked = 0;
  for (int64_t t = 1; t <= T; t++) {
    if (x.denseinputs(t)) {
      for (int64_t s = x.segmentstart[t]; s < x.segmentstart[t + 1]; s++) {
        swept += x.segmentto[s] - x.segmentfrom[s];
      }
    } else {
      walked += in[t + 1] - in[t];
    }
  }
  x.productmajor = walked > swept;
  if (x.productmajor) groupcolumns(x);
  for (int64_t i = 0; i < inputs; i++) {
    x.finiteinputs = x.finiteinputs && std::isfinite(ic[i]);
    x.negativeinputs = x.negativeinputs && ic[i] < 0.0f;
  }
  return x;
}

void groupcolumns(techniqueindex& x) {
  const int64_t groups = x.columnstart.size() > 0 ? (x.columnstart.size() - 1) / 4 : 0;
  const auto col = x.columnstart.unchecked<0>();
  x.groupstart = array1<int64_t>("groupstart", 0, groups);
  const auto start = x.groupstart.unchecked<0>();
  int64_t entries = 0;
  for (int64_t g = 0; g < groups; g++) {
    start[g] = entries;
    int64_t common = col[4 * g + 1] - col[4 * g];
    for (int64_t l = 1; l < 4; l++) {
      const int64_t length = col[4 * g + l + 1] - col[4 * g + l];
      if (length < common) common = length;
    }
    entries += 4 * common;
  }
  start[groups] = entries;
  x.grouptechniques = array1<int32_t>("grouptechniques", 0, entries - 1);
  x.groupcoefficients = array1<float>("groupcoefficients", 0, entries - 1);
  const auto gt = x.grouptechniques.unchecked<0>();
  const auto gc = x.groupcoefficients.unchecked<0>();
  const auto ct = x.columntechniques.unchecked<0>();
  const auto cc = x.columncoefficients.unchecked<0>();
  for (int64_t g = 0; g < groups; g++) {
    const int64_t common = (start[g + 1] - start[g]) / 4;
    for (int64_t l = 0; l < 4; l++) {
      const int64_t from = col[4 * g + l];
      for (int64_t s = 0; s < common; s++) {
        gt[start[g] + 4 * s + l] = ct[from + s];
        gc[start[g] + 4 * s + l] = cc[from + s];
      }
    }
  }
}

}  // namespace ostrel
