#include <algorithm>
#include <string>
#include <vector>

#include "ostrel/relativetargets.h"
#include "setup/modelnames.h"
#include "setup/planningproblem.h"
#include "warnings/warnings.h"

namespace ostrel {

namespace {

// A technique listing of at most this many, then how many more.
constexpr size_t kTechniquesNamed = 3;

// Each technique's positive outputs, by product: the techniques upwards
// that make product j are makersof[j].  One pass over the output rows.
std::vector<std::vector<int64_t>> makersof(const model& techniques) {
  std::vector<std::vector<int64_t>> makers(static_cast<size_t>(techniques.products));
  for (int64_t t = 1; t <= techniques.T(); ++t) {
    for (int64_t e = techniques.outputstart[t]; e < techniques.outputstart[t + 1]; ++e) {
      if (techniques.outputamount[static_cast<size_t>(e)] > 0.0f) {
        makers[static_cast<size_t>(techniques.outputproduct[static_cast<size_t>(e)])].push_back(t);
      }
    }
  }
  return makers;
}

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  size_t n = std::min(items.size(), kTechniquesNamed);
  for (size_t i = 0; i < n; ++i) s += (i == 0 ? "" : ", ") + items[i];
  if (items.size() > n) s += " and " + std::to_string(items.size() - n) + " more";
  return s;
}

}  // namespace

void warnstarvedproducts(const modelnames& names, const planningproblem& problem,
                         const std::vector<int64_t>& starved, bool lastattempt,
                         warninglog& log) {
  const warninglog::kind kind = warninglog::kind::starved;
  const model& techniques = problem.techniques;
  const array1<float>& resources = problem.resources;
  const int64_t T = techniques.T();
  const int64_t K = techniques.K();
  auto product = [&](int64_t j) {
    return shownname(names.product(j));
  };
  auto technique = [&](int64_t t) {
    return shownname(names.technique(t));
  };

  // What the optimiser counts a technique under: the highest product with a
  // positive output (every technique has one once the model is checked).
  const array1<int64_t> main = outputindexof(techniques);
  const std::vector<std::vector<int64_t>> makersofproduct = makersof(techniques);
  // Stocks are the only source of inputs: a technique that needs a product
  // without stock gets no headroom from it, so it is never run, whatever
  // other techniques make.
  auto nostock = [&](int64_t q) {
    return !(q >= resources.lo() && q <= resources.hi() && resources[q] > 0.0f);
  };

  // The first input of each technique that has no stock, -1 when none:
  // found once, since every starved product looks at its makers.
  std::vector<int64_t> blockedby(static_cast<size_t>(T + 1), -1);
  for (int64_t t = 1; t <= T; ++t) {
    for (int64_t e = techniques.inputstart[t]; e < techniques.inputstart[t + 1]; ++e) {
      const int64_t q = techniques.inputproduct[static_cast<size_t>(e)];
      // Inputs are stored negated.
      if (techniques.inputamount[static_cast<size_t>(e)] < 0.0f && nostock(q)) {
        blockedby[static_cast<size_t>(t)] = q;
        break;
      }
    }
  }

  // Lines whose reason is certain; when the search ended early, only these
  // are sure to hold for the attempt the full search would have ended with.
  std::vector<std::string> lines;
  for (int64_t p : starved) {
    std::string line = "warning: " + product(p) + " (product " + std::to_string(p + 1) +
                       ") has a target but got no output";
    if (p < 0 || p > K) {
      if (lastattempt) lines.push_back(line);
      continue;
    }
    std::vector<std::string> makers;     // techniques counted under p
    std::vector<std::string> elsewhere;  // techniques making p but counted under another
    std::vector<std::string> blocked;    // makers and the input they cannot have
    for (int64_t t : makersofproduct[static_cast<size_t>(p)]) {
      int64_t m = main[t];
      if (m == p) {
        makers.push_back(technique(t));
        int64_t q = blockedby[static_cast<size_t>(t)];
        if (q >= 0) blocked.push_back(technique(t) + " needs " + product(q));
      } else {
        elsewhere.push_back(technique(t) + " makes it but counts under " + product(m));
      }
    }
    if (makers.empty() && elsewhere.empty()) {
      line += ": no technique makes it";
    } else if (makers.empty()) {
      line += ": no technique makes it as its last product in table order, the one a "
              "technique is counted under (" + joined(elsewhere) + ")";
    } else if (blocked.size() == makers.size()) {
      line += ": every technique that makes it needs a product with no stock, and stocks are "
              "the only source of inputs (" + joined(blocked) + ")";
    } else {
      line += " in the last attempt";
      if (!lastattempt) continue;
    }
    lines.push_back(line);
  }
  int64_t shown = 0;
  for (const std::string& line : lines) {
    if (!log.room(kind)) break;
    log.add(kind, line);
    ++shown;
  }
  log.addunshown(kind, static_cast<int64_t>(lines.size()) - shown);
}

}  // namespace ostrel
