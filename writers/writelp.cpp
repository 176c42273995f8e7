#include "writers/writelp.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "warnings/warnings.h"
#include "writers/writers.h"

namespace ostrel {

namespace {

// Appends " + c name" or " - |c| name", so that no term reads "+ -c".
void appendterm(std::string& line, float c, const std::string& name) {
  if (std::signbit(c) && !std::isnan(c)) {
    line += " - " + shortestfloat(-c);
  } else {
    line += " + " + shortestfloat(c);
  }
  line += ' ';
  line += name;
}

// The same for a coefficient in double, finite: as a float when it is one,
// like every other number of the file.
void appendterm(std::string& line, double c, const std::string& name) {
  if (static_cast<double>(static_cast<float>(c)) == c) {
    appendterm(line, static_cast<float>(c), name);
    return;
  }
  line += std::signbit(c) ? " - " + shortestdouble(-c) : " + " + shortestdouble(c);
  line += ' ';
  line += name;
}

// A constraint's terms, a few to a line, so no line grows long.
constexpr int kTermsPerLine = 8;

// One layer of the model product by product: product j's entries are
// start[j] .. start[j + 1] - 1, techniques upwards.
struct productlayer {
  std::vector<int64_t> start;
  std::vector<int32_t> technique;
  std::vector<float> amount;
};

// The entries of one layer of a model of T techniques, turned product by
// product (counted, then laid out techniques upwards).
productlayer byproduct(int64_t T, int64_t products, const std::vector<int64_t>& start,
                       const std::vector<int32_t>& product, const std::vector<float>& amount) {
  productlayer l;
  l.start.assign(static_cast<size_t>(products) + 1, 0);
  for (int32_t j : product) l.start[static_cast<size_t>(j) + 1]++;
  for (size_t j = 0; j < static_cast<size_t>(products); j++) l.start[j + 1] += l.start[j];
  l.technique.resize(product.size());
  l.amount.resize(product.size());
  std::vector<int64_t> next(l.start.begin(), l.start.end() - 1);
  for (int64_t t = 1; t <= T; t++) {
    for (int64_t e = start[static_cast<size_t>(t)]; e < start[static_cast<size_t>(t) + 1]; e++) {
      const auto at = static_cast<size_t>(next[static_cast<size_t>(product[static_cast<size_t>(e)])]++);
      l.technique[at] = static_cast<int32_t>(t);
      l.amount[at] = amount[static_cast<size_t>(e)];
    }
  }
  return l;
}

}  // namespace

void writelp(const modelnames& names, const planningproblem& problem, outputfile& out,
             lpbalance balance) {
  const bool net = balance == lpbalance::net;
  const model& techniques = problem.techniques;
  const int64_t T = techniques.T();
  const int64_t products = techniques.products;
  // Each layer product by product, techniques upwards: layer 0 the
  // outputs, layer 1 the inputs (stored negated).
  const productlayer bylayer[2] = {byproduct(T, products, techniques.outputstart,
                                             techniques.outputproduct, techniques.outputamount),
                                   byproduct(T, products, techniques.inputstart,
                                             techniques.inputproduct, techniques.inputamount)};

  if (net) {
    out.write("\\ The planning problem of ostrel under the net balance: the largest L for which\n"
              "\\ a plan's net output plus the stocks is at least L x target of every product.\n");
  } else {
    out.write("\\ The planning problem of ostrel: the largest L for which a plan within the\n"
              "\\ stocks makes at least L x target of every product with a positive target.\n");
  }
  for (int64_t t = 1; t <= T; t++) {
    out.write("\\ x" + std::to_string(t) + ": technique " +
              shownname(names.technique(t)) + "\n");
  }
  for (int64_t j = 0; j < products; j++) {
    out.write((net ? "\\ balance" + std::to_string(j + 1)
                   : "\\ target" + std::to_string(j + 1) + ", stock" + std::to_string(j + 1)) +
              ": product " +
              shownname(names.product(j)) + "\n");
  }
  out.write("Maximize\n obj: L\nSubject To\n");

  std::vector<std::string> variables(static_cast<size_t>(T) + 1);
  for (int64_t t = 1; t <= T; t++) variables[static_cast<size_t>(t)] = "x" + std::to_string(t);

  // One constraint: the non-zero coefficients of `layer` for product j
  // (inputs negated back to their sign as read), then `last`.
  auto constraint = [&](const std::string& row, int64_t layer, int64_t j, const std::string& last) {
    std::string line = " " + row + ":";
    int terms = 0;
    const productlayer& l = bylayer[layer];
    for (int64_t e = l.start[static_cast<size_t>(j)]; e < l.start[static_cast<size_t>(j) + 1]; e++) {
      const int64_t t = l.technique[static_cast<size_t>(e)];
      float c = l.amount[static_cast<size_t>(e)];
      if (c == 0.0f) continue;
      if (layer == 1) c = -c;
      if (terms > 0 && terms % kTermsPerLine == 0) {
        out.write(line + "\n");
        line = "  ";
      }
      appendterm(line, c, variables[static_cast<size_t>(t)]);
      terms++;
    }
    out.write(line + last + "\n");
  };

  if (net) {
    // One row per product with a target or a technique's net output of it:
    // its outputs and inputs merged, techniques upwards.
    const productlayer& made = bylayer[0];
    const productlayer& used = bylayer[1];
    for (int64_t j = 0; j < products; j++) {
      std::string line = " balance" + std::to_string(j + 1) + ":";
      int terms = 0;
      const auto u = static_cast<size_t>(j);
      int64_t m = made.start[u], i = used.start[u];
      while (m < made.start[u + 1] || i < used.start[u + 1]) {
        const int32_t tm = m < made.start[u + 1] ? made.technique[static_cast<size_t>(m)] : INT32_MAX;
        const int32_t ti = i < used.start[u + 1] ? used.technique[static_cast<size_t>(i)] : INT32_MAX;
        const int32_t t = tm < ti ? tm : ti;
        const float makes = tm == t ? made.amount[static_cast<size_t>(m++)] : 0.0f;
        const float negatedused = ti == t ? used.amount[static_cast<size_t>(i++)] : 0.0f;
        // Inputs are stored negated: makes + negatedused is output less
        // input, in double (exact unless the two lie more than 2^29 apart).
        const double c = static_cast<double>(makes) + negatedused;
        if (c == 0.0) continue;
        if (terms > 0 && terms % kTermsPerLine == 0) {
          out.write(line + "\n");
          line = "  ";
        }
        appendterm(line, c, variables[static_cast<size_t>(t)]);
        terms++;
      }
      const float target = problem.targets[j];
      if (target > 0.0f) {
        appendterm(line, -target, "L");
      } else if (terms == 0) {
        continue;
      }
      out.write(line + " >= " + shortestfloat(0.0f - problem.resources[j]) + "\n");
    }
    out.write("End\n");
    return;
  }
  for (int64_t j = 0; j < products; j++) {
    const float target = problem.targets[j];
    if (!(target > 0.0f)) continue;
    std::string last;
    appendterm(last, -target, "L");
    constraint("target" + std::to_string(j + 1), 0, j, last + " >= 0");
  }
  for (int64_t j = 0; j < products; j++) {
    const productlayer& l = bylayer[1];
    bool used = false;
    for (int64_t e = l.start[static_cast<size_t>(j)]; e < l.start[static_cast<size_t>(j) + 1] && !used; e++) {
      used = l.amount[static_cast<size_t>(e)] != 0.0f;
    }
    if (!used) continue;
    constraint("stock" + std::to_string(j + 1), 1, j, " <= " + shortestfloat(problem.resources[j]));
  }
  // Every variable's lower bound is 0 by default.
  out.write("End\n");
}

}  // namespace ostrel
