#include "writers/writelp.h"

#include <cmath>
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

}  // namespace

void writelp(const csvtable& techniquetable, const planningproblem& problem, outputfile& out,
             lpbalance balance) {
  const bool net = balance == lpbalance::net;
  const array3<float>& techniques = problem.techniques;
  const int64_t T = techniques.hi1();
  const int64_t products = techniques.hi3() + 1;
  const float* table = techniques.data();
  // Technique t's layer s is the row starting at ((t - 1) * 2 + s) * products.
  auto coefficient = [&](int64_t t, int64_t layer, int64_t j) {
    return table[((t - 1) * 2 + layer) * products + j];
  };

  if (net) {
    out.write("\\ The planning problem of ostrel under the net balance: the largest L for which\n"
              "\\ a plan's net output plus the stocks is at least L x target of every product.\n");
  } else {
    out.write("\\ The planning problem of ostrel: the largest L for which a plan within the\n"
              "\\ stocks makes at least L x target of every product with a positive target.\n");
  }
  for (int64_t t = 1; t <= T; t++) {
    out.write("\\ x" + std::to_string(t) + ": technique " +
              shownname(headertext(techniquetable.tree, techniquetable.colheaders[t])) + "\n");
  }
  for (int64_t j = 0; j < products; j++) {
    out.write((net ? "\\ balance" + std::to_string(j + 1)
                   : "\\ target" + std::to_string(j + 1) + ", stock" + std::to_string(j + 1)) +
              ": product " +
              shownname(headertext(techniquetable.tree, techniquetable.rowheaders[j + 1])) + "\n");
  }
  out.write("Maximize\n obj: L\nSubject To\n");

  std::vector<std::string> names(static_cast<size_t>(T) + 1);
  for (int64_t t = 1; t <= T; t++) names[static_cast<size_t>(t)] = "x" + std::to_string(t);

  // One constraint: the non-zero coefficients of `layer` for product j
  // (inputs negated back to their sign as read), then `last`.
  auto constraint = [&](const std::string& row, int64_t layer, int64_t j, const std::string& last) {
    std::string line = " " + row + ":";
    int terms = 0;
    for (int64_t t = 1; t <= T; t++) {
      float c = coefficient(t, layer, j);
      if (c == 0.0f) continue;
      if (layer == 1) c = -c;
      if (terms > 0 && terms % kTermsPerLine == 0) {
        out.write(line + "\n");
        line = "  ";
      }
      appendterm(line, c, names[static_cast<size_t>(t)]);
      terms++;
    }
    out.write(line + last + "\n");
  };

  if (net) {
    // One row per product with a target or a technique's net output of it.
    for (int64_t j = 0; j < products; j++) {
      std::string line = " balance" + std::to_string(j + 1) + ":";
      int terms = 0;
      for (int64_t t = 1; t <= T; t++) {
        // Inputs are stored negated: out + in is output less input, in double
        // (exact unless the two lie more than 2^29 apart).
        const double c = static_cast<double>(coefficient(t, 0, j)) + coefficient(t, 1, j);
        if (c == 0.0) continue;
        if (terms > 0 && terms % kTermsPerLine == 0) {
          out.write(line + "\n");
          line = "  ";
        }
        appendterm(line, c, names[static_cast<size_t>(t)]);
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
    bool used = false;
    for (int64_t t = 1; t <= T && !used; t++) used = coefficient(t, 1, j) != 0.0f;
    if (!used) continue;
    constraint("stock" + std::to_string(j + 1), 1, j, " <= " + shortestfloat(problem.resources[j]));
  }
  // Every variable's lower bound is 0 by default.
  out.write("End\n");
}

}  // namespace ostrel
