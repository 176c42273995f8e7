// Fuzzes the long tables' reader on three files cut from one input.
//
// The input is split at its first two bytes 0xFF into the technique, target
// and stock files (a missing piece is an empty file).  The reader must
// either throw longtableerror with a line that begins as the program's
// lines for its kind do, or give a model that keeps every promise of
// longtables.h: names not empty and none twice, targets and stocks one per
// product, each technique's outputs and inputs sorted by product, each
// product listed once and every amount above 0 and finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "longtables/longtables.h"

namespace {

constexpr char kCut = '\xff';

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_longtables: %s\n", what);
    std::abort();
  }
}

void checkkeys(const std::vector<std::string>& names) {
  std::set<std::string_view> seen;
  for (const std::string& n : names) {
    check(!n.empty(), "an empty name");
    check(seen.insert(n).second, "a name twice");
  }
}

// `sign` x each amount is above 0: inputs are stored negated.
void checkentries(const std::vector<int64_t>& start, const std::vector<int32_t>& product,
                  const std::vector<float>& amount, float sign, size_t techniques,
                  size_t products) {
  check(start.size() == techniques + 2 && start[0] == 0 && start[1] == 0 &&
            start.back() == static_cast<int64_t>(product.size()) &&
            amount.size() == product.size(),
        "entry starts");
  for (size_t t = 1; t <= techniques; ++t) {
    check(start[t] <= start[t + 1], "starts descend");
    for (int64_t k = start[t]; k < start[t + 1]; ++k) {
      const size_t e = static_cast<size_t>(k);
      check(product[e] >= 0 && static_cast<size_t>(product[e]) < products, "product out of range");
      check(sign * amount[e] > 0.0f && std::isfinite(amount[e]), "amount not above 0 or not finite");
      if (k > start[t]) check(product[e - 1] < product[e], "products not ascending");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view pieces[3];
  for (int i = 0; i < 3; ++i) {
    const size_t cut = i < 2 ? input.find(kCut) : std::string_view::npos;
    pieces[i] = input.substr(0, cut);
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  }
  try {
    const ostrel::longmodel m = ostrel::readlongbytes(pieces[0], pieces[1], pieces[2]);
    checkkeys(m.products);
    checkkeys(m.techniques);
    check(m.targets.size() == m.products.size() && m.stocks.size() == m.products.size(),
          "targets or stocks not one per product");
    for (float x : m.targets) check(x >= 0.0f && std::isfinite(x), "a target");
    for (float x : m.stocks) check(x >= 0.0f && std::isfinite(x), "a stock");
    check(m.amounts.T() == static_cast<int64_t>(m.techniques.size()) &&
              m.amounts.products == static_cast<int64_t>(m.products.size()),
          "model size");
    checkentries(m.amounts.outputstart, m.amounts.outputproduct, m.amounts.outputamount, 1.0f,
                 m.techniques.size(), m.products.size());
    checkentries(m.amounts.inputstart, m.amounts.inputproduct, m.amounts.inputamount, -1.0f,
                 m.techniques.size(), m.products.size());
  } catch (const ostrel::longtableerror& e) {
    const std::string_view line = e.what();
    const std::string_view prefix = e.why == ostrel::longtableerror::kind::invalid
                                        ? "invalid model: "
                                        : "error opening or parsing file ";
    check(line.substr(0, prefix.size()) == prefix, "a failure's line");
    check(line.find('\n') == std::string_view::npos, "a failure's line holds a line end");
  }
  return 0;
}
