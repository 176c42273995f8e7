/*
 * Builds the sparse model and looks up its entries, with outputs and inputs each held as one run
 * of entries per technique. Both builders start from emptymodel, whose zeroed start arrays they
 * fill: modelfromentries counts entries and then sums the counts, while modelfromdense appends
 * technique by technique. Lookups check their bounds first and then search a single technique's
 * run, which works only because the builders leave products ascending within it.
 */
#include "model/model.h"

#include <algorithm>

namespace ostrel {

namespace {

// Appends the entries of row[0..n-1] that are not 0 to one direction of the
// model and closes technique t's range.
void appendrow(std::vector<int64_t>& start, std::vector<int32_t>& product,
               std::vector<float>& amount, int64_t t, const float* row, int64_t n) {
  for (int64_t j = 0; j < n; ++j) {
    if (row[j] != 0.0f) {
      product.push_back(static_cast<int32_t>(j));
      amount.push_back(row[j]);
    }
  }
  // The running size serves as the end of t and the start of t + 1, so rows must arrive techniques
  // upwards without gaps. For t = 1, a row {0, 2, 0, 5} appends products 1 and 3 and sets start[2]
  // = 2.
  start[static_cast<size_t>(t + 1)] = static_cast<int64_t>(product.size());
}

void checktechnique(const model& m, int64_t t, const char* what) {
  if (t < 1 || t > m.techniques) throwrangeerror(what, 1, t, 1, m.techniques);
}

}  // namespace

int64_t findentry(const modelside& side, int64_t t, int64_t j) {
  const int32_t* first = side.product + side.start[t];
  const int32_t* last = side.product + side.start[t + 1];
  const int32_t* at = std::lower_bound(first, last, static_cast<int32_t>(j));
  // The end test comes first because `last` already belongs to the next technique, or lies past
  // the array. The result indexes the whole side, not the technique's run, so callers apply it
  // directly to the amounts.
  return at != last && *at == j ? at - side.product : -1;
}

model emptymodel(int64_t techniques, int64_t products) {
  extent("techniques", 1, techniques);
  extent("products", 0, products - 1);
  // One check covers both start arrays: T + 2 elements of two int64_t each. Techniques count from
  // 1 and the last needs a closing start at T + 1, hence the two extra.
  checkallocation("model", techniques + 2, 2 * sizeof(int64_t));
  model m;
  m.techniques = techniques;
  m.products = products;
  m.outputstart.assign(static_cast<size_t>(techniques + 2), 0);
  m.inputstart.assign(static_cast<size_t>(techniques + 2), 0);
  return m;
}

model modelfromentries(int64_t techniques, int64_t products,
                       const std::vector<modelentry>& entries) {
  model m = emptymodel(techniques, products);
  int64_t outputs = 0;
  int64_t inputs = 0;
  // Counting first lets the sizes be checked before anything is reserved, and the appends below
  // then never reallocate.
  for (const modelentry& e : entries) {
    if (e.makes != 0.0f) ++outputs;
    if (e.uses != 0.0f) ++inputs;
  }
  checkallocation("model outputs", outputs, sizeof(int32_t) + sizeof(float));
  checkallocation("model inputs", inputs, sizeof(int32_t) + sizeof(float));
  m.outputproduct.reserve(static_cast<size_t>(outputs));
  m.outputamount.reserve(static_cast<size_t>(outputs));
  m.inputproduct.reserve(static_cast<size_t>(inputs));
  m.inputamount.reserve(static_cast<size_t>(inputs));
  for (const modelentry& e : entries) {
    const auto t = static_cast<size_t>(e.technique);
    if (e.makes != 0.0f) {
      m.outputproduct.push_back(e.product);
      m.outputamount.push_back(e.makes);
      // Counted one slot up, so that the summing below leaves the technique's end here. With T = 3
      // and 2, 0 and 1 outputs, {0, 0, 2, 0, 1} becomes {0, 0, 2, 2, 3}, and technique 2 has the
      // empty run 2..2.
      ++m.outputstart[t + 1];
    }
    if (e.uses != 0.0f) {
      m.inputproduct.push_back(e.product);
      m.inputamount.push_back(0.0f - e.uses);
      ++m.inputstart[t + 1];
    }
  }
  // Counts to starts, techniques upwards.
  for (int64_t t = 1; t <= techniques; ++t) {
    m.outputstart[static_cast<size_t>(t + 1)] += m.outputstart[static_cast<size_t>(t)];
    m.inputstart[static_cast<size_t>(t + 1)] += m.inputstart[static_cast<size_t>(t)];
  }
  return m;
}

float outputof(const model& m, int64_t t, int64_t j) {
  checktechnique(m, t, "outputs");
  if (j < 0 || j >= m.products) throwrangeerror("outputs", 2, j, 0, m.products - 1);
  const int64_t e = findentry(outputsof(m), t, j);
  return e >= 0 ? m.outputamount[static_cast<size_t>(e)] : 0.0f;
}

float inputof(const model& m, int64_t t, int64_t j) {
  checktechnique(m, t, "inputs");
  if (j < 0 || j >= m.products) throwrangeerror("inputs", 2, j, 0, m.products - 1);
  const int64_t e = findentry(inputsof(m), t, j);
  return e >= 0 ? m.inputamount[static_cast<size_t>(e)] : 0.0f;
}

array3<float> densefrommodel(const model& m) {
  array3<float> d("techniques", 1, m.techniques, 0, 1, 0, m.products - 1);
  for (int64_t t = 1; t <= m.techniques; ++t) {
    for (int64_t e = m.outputstart[t]; e < m.outputstart[t + 1]; ++e) {
      d(t, 0, m.outputproduct[e]) = m.outputamount[e];
    }
    for (int64_t e = m.inputstart[t]; e < m.inputstart[t + 1]; ++e) {
      d(t, 1, m.inputproduct[e]) = m.inputamount[e];
    }
  }
  return d;
}

// A stored entry whose amount has become 0 is dropped here, so a trip through the dense form can
// return fewer entries.
model modelfromdense(const array3<float>& techniques) {
  const int64_t T = techniques.hi1();
  const int64_t n = techniques.hi3() - techniques.lo3() + 1;
  model m = emptymodel(T, n);
  for (int64_t t = 1; t <= T; ++t) {
    // Products vary fastest, then the layer, then the technique. With n = 3, technique 2 has its
    // outputs at offset 6 and its inputs at 9.
    const float* o = techniques.data() + ((t - 1) * 2) * n;
    const float* c = o + n;
    // Already negated: kept as they are.
    appendrow(m.outputstart, m.outputproduct, m.outputamount, t, o, n);
    appendrow(m.inputstart, m.inputproduct, m.inputamount, t, c, n);
  }
  return m;
}

}  // namespace ostrel
