// Relative targets, each technique's product, and the rescaling of the model
// to the units of the first product's target.
#include "ostrel/relativetargets.h"

#include <string>
#include <utility>
#include <vector>

namespace ostrel {

array1<int64_t> outputindexof(const model& techniques) {
  array1<int64_t> outputindex("outputindex", 1, techniques.T());
  // The highest product with a positive output wins: products downwards to
  // the first.  A product the model holds no output of has a zero there.
  for (int64_t t = 1; t <= techniques.T(); t++) {
    for (int64_t e = techniques.outputstart[t + 1] - 1; e >= techniques.outputstart[t]; e--) {
      if (techniques.outputamount[static_cast<size_t>(e)] > 0.0f) {
        outputindex[t] = techniques.outputproduct[static_cast<size_t>(e)];
        break;
      }
    }
  }
  return outputindex;
}

array1<float> relativetargetsof(const array1<float>& targets) {
  array1<float> relativetargets("relativetargets", targets.lo(), targets.hi());
  for (int64_t j = 0; j <= targets.hi(); j++) {
    relativetargets[j] = targets[j] == 0.0f ? 0.0f : targets[j] / targets[0];
  }
  return relativetargets;
}

namespace {

// Multiplies (divide = false) or divides every coefficient of product j, in
// both layers of every technique and in the stocks, by relativetargets[j],
// for every product whose target is not 0.  Each coefficient is changed on
// its own, so the order of the sweep does not matter.
void scaleentries(const std::vector<int32_t>& products, std::vector<float>& amounts,
                  const float* g, const float* r, bool divide) {
  const size_t n = products.size();
  const int32_t* p = products.data();
  float* x = amounts.data();
  for (size_t e = 0; e < n; e++) {
    const int32_t j = p[e];
    if (g[j] != 0.0f) x[e] = divide ? x[e] / r[j] : x[e] * r[j];
  }
}

void scalebyproduct(model& techniques, array1<float>& resources, const array1<float>& targets,
                    const array1<float>& relativetargets, bool divide) {
  const int64_t n = techniques.products;
  // The model check on entry guarantees these lengths; the sweep relies on them.
  if (targets.size() != n || relativetargets.size() != n || resources.size() != n) {
    throw rangecheckerror("targets, relative targets or stocks of another length than the "
                          "technique table's " + std::to_string(n) + " products");
  }
  const float* g = targets.data();
  const float* r = relativetargets.data();
  scaleentries(techniques.outputproduct, techniques.outputamount, g, r, divide);
  scaleentries(techniques.inputproduct, techniques.inputamount, g, r, divide);
  float* stock = resources.data();
  for (int64_t j = 0; j < n; j++) {
    if (g[j] != 0.0f) stock[j] = divide ? stock[j] / r[j] : stock[j] * r[j];
  }
}

}  // namespace

// Every element is scaled by its own product's relative target, so a
// coefficient keeps its meaning in the new units whichever technique holds
// it.  A product whose target is 0 keeps its units.
void scaletotargets(model& techniques, array1<float>& resources,
                    const array1<float>& targets, const array1<float>& relativetargets) {
  scalebyproduct(techniques, resources, targets, relativetargets, true);
}

void unscalefromtargets(model& techniques, array1<float>& resources,
                        const array1<float>& targets, const array1<float>& relativetargets) {
  scalebyproduct(techniques, resources, targets, relativetargets, false);
}

array1<float> scaledzerosof(const array1<float>& targets, const array1<float>& relativetargets) {
  array1<float> zeros("scaledzeros", targets.lo(), targets.hi());
  for (int64_t j = targets.lo(); j <= targets.hi(); j++) {
    zeros[j] = targets[j] != 0.0f ? 0.0f / relativetargets[j] : 0.0f;
  }
  return zeros;
}

namespace {

// One layer of holdzerosof: technique by technique, the entries merged
// with a +0.0 for every product marked in `hold` that the technique lacks.
void holdlayer(int64_t T, const std::vector<int32_t>& held, std::vector<int64_t>& start,
               std::vector<int32_t>& products, std::vector<float>& amounts) {
  std::vector<int64_t> newstart(start.size(), 0);
  std::vector<int32_t> newproducts;
  std::vector<float> newamounts;
  const size_t expected = products.size() + static_cast<size_t>(T) * held.size();
  newproducts.reserve(expected);
  newamounts.reserve(expected);
  for (int64_t t = 1; t <= T; t++) {
    size_t h = 0;
    for (int64_t e = start[static_cast<size_t>(t)]; e < start[static_cast<size_t>(t + 1)]; e++) {
      const int32_t j = products[static_cast<size_t>(e)];
      for (; h < held.size() && held[h] < j; h++) {
        newproducts.push_back(held[h]);
        newamounts.push_back(0.0f);
      }
      if (h < held.size() && held[h] == j) h++;
      newproducts.push_back(j);
      newamounts.push_back(amounts[static_cast<size_t>(e)]);
    }
    for (; h < held.size(); h++) {
      newproducts.push_back(held[h]);
      newamounts.push_back(0.0f);
    }
    newstart[static_cast<size_t>(t + 1)] = static_cast<int64_t>(newproducts.size());
  }
  start = std::move(newstart);
  products = std::move(newproducts);
  amounts = std::move(newamounts);
}

}  // namespace

void holdzerosof(model& techniques, const array1<float>& zeros) {
  std::vector<int32_t> held;
  for (int64_t j = zeros.lo(); j <= zeros.hi(); j++) {
    if (zeros[j] != 0.0f) held.push_back(static_cast<int32_t>(j));
  }
  if (held.empty()) return;
  checkallocation("held zeros", techniques.T(), static_cast<int64_t>(held.size()), 2 * sizeof(float));
  holdlayer(techniques.T(), held, techniques.outputstart, techniques.outputproduct,
            techniques.outputamount);
  holdlayer(techniques.T(), held, techniques.inputstart, techniques.inputproduct,
            techniques.inputamount);
}

}  // namespace ostrel
