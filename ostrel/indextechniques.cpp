// The technique index: where the non-zero coefficients of the technique
// table are, per technique and per product.
#include <vector>

#include "ostrel/float4.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// Whether the four entries from c and from o on are all zero (-0.0 too; NaN
// is not zero).  Most of a sparse table is, and is passed over four at a time.
bool zeros4(const float* c, const float* o) {
  const int4 nonzero = (load4(c) != splat(0.0f)) | (load4(o) != splat(0.0f));
  return (nonzero[0] | nonzero[1] | nonzero[2] | nonzero[3]) == 0;
}

}  // namespace

void runstate::indextechniques() {
  const int64_t T = this->T();
  const int64_t n = K() + 1;
  const float* table = techniques.data();
  // Technique t's layer s is the row starting at table[((t - 1) * 2 + s) * n].
  auto row = [&](int64_t t, int64_t s) { return table + ((t - 1) * 2 + s) * n; };

  inputstart = array1<int64_t>("inputstart", 1, T + 1);
  outputstart = array1<int64_t>("outputstart", 1, T + 1);
  userstart = array1<int64_t>("userstart", 0, n);
  columnstart = array1<int64_t>("columnstart", 0, n);
  int64_t* in = inputstart.data();
  int64_t* out = outputstart.data();
  int64_t* by = userstart.data();
  int64_t* col = columnstart.data();

  // Counts first, so that every list is allocated once at its size.  A zero
  // test on the rescaled table: -0.0 counts as zero, NaN as non-zero.
  int64_t inputs = 0, outputs = 0, uses = 0;
  for (int64_t t = 1; t <= T; t++) {
    const float* c = row(t, 1);
    const float* o = row(t, 0);
    in[t - 1] = inputs;
    out[t - 1] = outputs;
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
  in[T] = inputs;
  out[T] = outputs;
  for (int64_t j = 0, entries = 0; j < n; j++) {
    uses += by[j + 1];
    by[j + 1] = uses;
    entries += col[j + 1];
    col[j + 1] = entries;
  }

  inputproducts = array1<int32_t>("inputproducts", 0, inputs - 1);
  inputcoefficients = array1<float>("inputcoefficients", 0, inputs - 1);
  outputproducts = array1<int32_t>("outputproducts", 0, outputs - 1);
  users = array1<int32_t>("users", 0, uses - 1);
  columntechniques = array1<int32_t>("columntechniques", 0, inputs - 1);
  columncoefficients = array1<float>("columncoefficients", 0, inputs - 1);
  int32_t* ct = columntechniques.data();
  float* cc = columncoefficients.data();
  int32_t* ip = inputproducts.data();
  float* ic = inputcoefficients.data();
  int32_t* op = outputproducts.data();
  int32_t* u = users.data();
  spanstart = array1<int32_t>("spanstart", 1, T);
  spanend = array1<int32_t>("spanend", 1, T);
  // Techniques upwards, so each product's users come out upwards; `next`
  // is where product j's next user goes.
  std::vector<int64_t> next(by, by + n);
  std::vector<int64_t> nextentry(col, col + n);
  for (int64_t t = 1; t <= T; t++) {
    const float* c = row(t, 1);
    const float* o = row(t, 0);
    const int64_t begin = in[t - 1];
    int64_t ii = begin, oi = out[t - 1];
    for (int64_t j = 0; j < n; j++) {
      if (j % 4 == 0 && j + 4 <= n && zeros4(c + j, o + j)) {
        j += 3;
        continue;
      }
      if (c[j] != 0.0f) {
        ic[ii] = c[j];
        ip[ii++] = static_cast<int32_t>(j);
      }
      if (o[j] != 0.0f) op[oi++] = static_cast<int32_t>(j);
      if (c[j] < 0.0f) u[next[j]++] = static_cast<int32_t>(t);
      if (c[j] != 0.0f) {
        cc[nextentry[j]] = c[j];
        ct[nextentry[j]++] = static_cast<int32_t>(t);
      }
    }
    spanstart.data()[t - 1] = ii > begin ? ip[begin] : 0;
    spanend.data()[t - 1] = ii > begin ? ip[ii - 1] + 1 : 0;
  }
  // Entries the technique by technique sweep of getavailability would read
  // over spans and walk as lists.
  int64_t swept = 0, walked = 0;
  for (int64_t t = 1; t <= T; t++) {
    if (denseinputs(t)) {
      swept += spanend[t] - spanstart[t];
    } else {
      walked += in[t] - in[t - 1];
    }
  }
  productmajor = walked > swept;
  techniquevalues = array1<float>("techniquevalues", 1, T);
}

}  // namespace ostrel
