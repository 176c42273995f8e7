#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "writers/writers.h"

namespace ostrel {

namespace {

const char* stopname(stopreason s) {
  switch (s) {
    case stopreason::equated:
      return "equated";
    case stopreason::steps:
      return "steps";
    case stopreason::stepsize:
      return "stepsize";
  }
  return "equated";
}

}  // namespace

std::string jsonnumber(float x) { return std::isfinite(x) ? shortestfloat(x) : "null"; }

std::string jsonnumber(double x) { return std::isfinite(x) ? shortestdouble(x) : "null"; }

std::string shortestdouble(double x) {
  char buf[32];
  for (int digits = 1; digits <= 17; digits++) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, x);
    if (std::strtod(buf, nullptr) == x) break;
  }
  return buf;
}

std::string jsonstring(const std::string& s) {
  std::string q = "\"";
  for (unsigned char c : s) {
    if (c == '"') {
      q += "\\\"";
    } else if (c == '\\') {
      q += "\\\\";
    } else if (c == '\n') {
      q += "\\n";
    } else if (c == '\r') {
      q += "\\r";
    } else if (c == '\t') {
      q += "\\t";
    } else if (c < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      q += escape;
    } else {
      q += static_cast<char>(c);
    }
  }
  return q + "\"";
}

std::string jsonfailure(int status, const std::string& line) {
  return "{\"status\": " + std::to_string(status) + ", \"error\": " + jsonstring(line) + "}\n";
}

void writejson(const finishedrun& run, std::string& out) {
  const modelnames& names = run.names;
  const planningproblem& p = run.problem;
  const planfigures& f = run.figures;
  const runresult& r = run.result;

  std::string doc = "{\"status\": 0";
  doc += ", \"optimiser\": \"";
  doc += optimisername(run.options.optimiser);
  // Only the net balance is named: without the option the document is as
  // it always was.
  if (f.netbalance) doc += "\", \"balance\": \"net";
  doc += "\", \"steps\": " + std::to_string(r.steps);
  doc += ", \"stop\": \"";
  // The simplex optimiser stops at the certified optimum; its steps are the
  // simplex iterations.  The first-order one stops at the gap asked for or
  // a limit; its steps are its iterations.
  const bool firstorder = run.options.optimiser == optimiserchoice::pdhg;
  const pdhgoptimum& b = run.lp.bounds;
  if (run.options.optimiser == optimiserchoice::simplex) {
    doc += "optimum";
  } else if (firstorder) {
    doc += b.reached ? "gap" : b.stats.stoppedbytime ? "seconds" : "iterations";
  } else {
    doc += stopname(r.stop);
  }
  doc += "\", \"target_products\": " + std::to_string(r.targetproducts);
  doc += ", \"equated_products\": " + std::to_string(r.equatedproducts);
  doc += ", \"level\": " + jsonnumber(f.planlevel);
  doc += ", \"level_product\": ";
  doc += f.levelproduct >= 0 ? jsonstring(names.product(f.levelproduct))
                             : std::string("null");
  // The certified optimum of the linear program, and what phase 2 maximised.
  doc += ", \"optimum\": " + (run.lp.certified() ? jsonnumber(run.lp.optimum.level) : "null");
  if (run.lp.computed && !run.lp.failure.ok()) doc += ", \"optimum_error\": " + jsonstring(run.lp.whynone);
  if (run.options.optimiser == optimiserchoice::simplex) {
    doc += ", \"phase2\": " + jsonnumber(run.lp.optimum.phase2);
    // Named only when phase 2 stopped at its iteration limit, or under the
    // net balance at its limit of work, before its optimum: the plan then
    // holds L* and is the best phase 2 had found.
    if (run.lp.optimum.phase2stopped) {
      doc += ", \"phase2_stopped\": true, \"phase2_limit\": " + std::to_string(run.lp.optimum.phase2limit);
      if (run.lp.optimum.phase2worklimit > 0) {
        doc += ", \"phase2_work\": " + std::to_string(run.lp.optimum.phase2work) +
               ", \"phase2_work_limit\": " + std::to_string(run.lp.optimum.phase2worklimit);
      }
    }
    // A certified optimum is its own bounds.
    doc += ", \"bounds\": [" + jsonnumber(run.lp.optimum.level) + ", " +
           jsonnumber(run.lp.optimum.level) + "], \"gap\": 0";
  }
  if (firstorder) {
    doc += ", \"bounds\": [" + jsonnumber(b.lower) + ", " + jsonnumber(b.upper) +
           "], \"gap\": " + jsonnumber(b.gap);
  }
  doc += ",\n \"techniques\": [";
  for (int64_t t = 1; t <= p.intensities.hi(); t++) {
    doc += t == 1 ? "\n  " : ",\n  ";
    doc += "{\"name\": " + jsonstring(names.technique(t));
    doc += ", \"intensity\": " + jsonnumber(p.intensities[t]) + "}";
  }
  doc += "],\n \"products\": [";
  for (int64_t j = 0; j <= p.multipliers.hi(); j++) {
    doc += j == 0 ? "\n  " : ",\n  ";
    doc += "{\"name\": " + jsonstring(names.product(j));
    doc += ", \"valuation\": " + jsonnumber(p.multipliers[j]);
    doc += ", \"target\": " + jsonnumber(p.targets[j]);
    doc += ", \"output\": " + jsonnumber(f.output[j]);
    doc += ", \"level\": " + jsonnumber(f.level[j]);
    doc += ", \"stock\": " + jsonnumber(f.stock[j]);
    doc += ", \"used\": " + jsonnumber(f.used[j]);
    doc += ", \"left\": " + jsonnumber(f.left[j]);
    if (f.netbalance) doc += ", \"net\": " + jsonnumber(f.net[j]);
    doc += "}";
  }
  doc += "]}\n";
  // Appended whole, so that a failure while writing it leaves no half document.
  out += doc;
}

}  // namespace ostrel
