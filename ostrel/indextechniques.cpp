// Indexing a technique table: where its non-zero coefficients are, per
// technique and per product.
#include <cmath>
#include <vector>

#include "ostrel/float4.h"
#include "ostrel/techniqueindex.h"

namespace ostrel {
namespace {

// Whether the four entries from c and from o on are all zero (-0.0 too; NaN
// is not zero).  Most of a sparse table is, and is passed over four at a time.
bool zeros4(const float* c, const float* o) {
  const int4 nonzero = (load4(c) != splat(0.0f)) | (load4(o) != splat(0.0f));
  return (nonzero[0] | nonzero[1] | nonzero[2] | nonzero[3]) == 0;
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
    for (int64_t j = 0; j < n; j++) {
      if (j % 4 == 0 && j + 4 <= n && zeros4(c + j, o + j)) {
        j += 3;
        continue;
      }
      inputs += c[j] != 0.0f;
      outputs += o[j] != 0.0f;
      if (c[j] < 0.0f) by[j + 1]++;
      if (c[j] != 0.0f) col[j + 1]++;
    }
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
  x.users = array1<int32_t>("users", 0, uses - 1);
  x.columntechniques = array1<int32_t>("columntechniques", 0, inputs - 1);
  x.columncoefficients = array1<float>("columncoefficients", 0, inputs - 1);
  x.spanstart = array1<int32_t>("spanstart", 1, T);
  x.spanend = array1<int32_t>("spanend", 1, T);
  const auto ip = x.inputproducts.unchecked<0>();
  const auto ic = x.inputcoefficients.unchecked<0>();
  const auto op = x.outputproducts.unchecked<0>();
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
    for (int64_t j = 0; j < n; j++) {
      if (j % 4 == 0 && j + 4 <= n && zeros4(c + j, o + j)) {
        j += 3;
        continue;
      }
      if (c[j] != 0.0f) {
        ic[ii] = c[j];
        ip[ii++] = static_cast<int32_t>(j);
        cc[nextentry[j]] = c[j];
        ct[nextentry[j]++] = static_cast<int32_t>(t);
      }
      if (o[j] != 0.0f) op[oi++] = static_cast<int32_t>(j);
      if (c[j] < 0.0f) u[nextuser[j]++] = static_cast<int32_t>(t);
    }
    const bool any = ii > in[t];
    x.spanstart.unchecked<1>()[t] = any ? ip[in[t]] : 0;
    x.spanend.unchecked<1>()[t] = any ? ip[ii - 1] + 1 : 0;
  }
  // Entries the technique by technique sweep of availability would read
  // over spans and walk as lists.
  int64_t swept = 0, walked = 0;
  for (int64_t t = 1; t <= T; t++) {
    if (x.denseinputs(t)) {
      swept += x.spanend[t] - x.spanstart[t];
    } else {
      walked += in[t + 1] - in[t];
    }
  }
  x.productmajor = walked > swept;
  for (int64_t i = 0; i < inputs; i++) x.finiteinputs = x.finiteinputs && std::isfinite(ic[i]);
  return x;
}

}  // namespace ostrel
