// Indexing a technique table: where its non-zero coefficients are, per
// technique and per product.
#include <cmath>
#include <vector>

#include "ostrel/techniqueindex.h"

namespace ostrel {

techniqueindex indextechniques(const model& techniques, const array1<float>& zeros) {
  const int64_t T = techniques.T();
  const int64_t K = techniques.K();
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
  const int64_t* mis = techniques.inputstart.data();
  const int32_t* mip = techniques.inputproduct.data();
  const float* mic = techniques.inputamount.data();
  const int64_t* mos = techniques.outputstart.data();
  const int32_t* mop = techniques.outputproduct.data();
  const float* moc = techniques.outputamount.data();

  // Counts first, so that every list is allocated once at its size: product
  // j's count goes to its successor's start, and the sums below turn counts
  // into starts.  An entry of the model that rescaling turned into a zero
  // is no entry of the index.
  int64_t inputs = 0, outputs = 0;
  for (int64_t t = 1; t <= T; t++) {
    in[t] = inputs;
    out[t] = outputs;
    for (int64_t e = mis[t]; e < mis[t + 1]; e++) {
      const float c = mic[e];
      if (c == 0.0f) continue;
      inputs++;
      if (c < 0.0f) by[mip[e] + 1]++;
      col[mip[e] + 1]++;
    }
    for (int64_t e = mos[t]; e < mos[t + 1]; e++) outputs += moc[e] != 0.0f;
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
  std::vector<int64_t> nextuser(static_cast<size_t>(n)), nextentry(static_cast<size_t>(n));
  for (int64_t j = 0; j <= K; j++) {
    nextuser[j] = by[j];
    nextentry[j] = col[j];
  }
  for (int64_t t = 1; t <= T; t++) {
    int64_t ii = in[t], oi = out[t];
    for (int64_t e = mis[t]; e < mis[t + 1]; e++) {
      const float c = mic[e];
      if (c == 0.0f) continue;
      const int32_t j = mip[e];
      ic[ii] = c;
      ip[ii++] = j;
      cc[nextentry[j]] = c;
      ct[nextentry[j]++] = static_cast<int32_t>(t);
      if (c < 0.0f) u[nextuser[j]++] = static_cast<int32_t>(t);
    }
    for (int64_t e = mos[t]; e < mos[t + 1]; e++) {
      if (moc[e] == 0.0f) continue;
      oc[oi] = moc[e];
      op[oi++] = mop[e];
    }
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
  x.segmentbase = array1<int64_t>("segmentbase", 0, runs);
  int64_t covered = 0;
  for (int64_t s = 0; s < runs; s++) {
    x.segmentfrom[s] = segmentfrom[static_cast<size_t>(s)];
    x.segmentto[s] = segmentto[static_cast<size_t>(s)];
    x.segmentbase[s] = covered;
    covered += x.segmentto[s] - x.segmentfrom[s];
  }
  x.segmentbase[runs] = covered;
  // The coefficients over the runs as the model holds them, and the
  // rescaled zero where it holds none.
  x.segmentcoefficients = array1<float>("segmentcoefficients", 0, covered - 1);
  const auto sc = x.segmentcoefficients.unchecked<0>();
  for (int64_t t = 1; t <= T; t++) {
    int64_t e = mis[t];
    for (int64_t s = x.segmentstart[t]; s < x.segmentstart[t + 1]; s++) {
      const int64_t from = x.segmentfrom[s], to = x.segmentto[s];
      const int64_t base = x.segmentbase[s] - from;
      for (int64_t j = from; j < to; j++) sc[base + j] = zeros.empty() ? 0.0f : zeros[j];
      for (; e < mis[t + 1] && mip[e] < to; e++) {
        if (mip[e] >= from) sc[base + mip[e]] = mic[e];
      }
    }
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
