// The JSON document of a run, read strictly by Python's parser, for the
// whole-program tests: the members of the top object, the intensities and,
// per product, its stock, use and valuation, numbers exactly as written.
#ifndef OSTREL_TESTS_JSONPLAN_H_
#define OSTREL_TESTS_JSONPLAN_H_

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace ostreltest {

// Reads a JSON document strictly and prints, numbers exactly as written:
//   top KEY VALUE      every member of the top object but the arrays
//   technique INTENSITY
//   product STOCK USED VALUATION
inline const char* const kJsonReader = R"PY(
import json, sys
def constant(c):
    raise ValueError("not JSON: " + c)
d = json.loads(open(sys.argv[1], encoding="utf-8").read(), parse_constant=constant,
               parse_float=str, parse_int=str)
def show(v):
    return "null" if v is None else str(v)
for k, v in d.items():
    if k not in ("techniques", "products"):
        print("top", k, show(v))
for t in d.get("techniques", []):
    print("technique", show(t["intensity"]))
for p in d.get("products", []):
    print("product", show(p["stock"]), show(p["used"]), show(p["valuation"]))
)PY";

struct jsonplan {
  bool parsed = false;
  std::map<std::string, std::string> top;
  std::vector<std::string> intensities;
  std::vector<std::string> stocks;
  std::vector<std::string> used;
  std::vector<std::string> valuations;
};

inline jsonplan readjson(const std::string& document) {
  tempdir dir;
  processresult r = runprocess("python3", {dir.write("read.py", kJsonReader),
                                           dir.write("plan.json", document)});
  jsonplan plan;
  plan.parsed = r.status == 0;
  std::istringstream text(r.out);
  for (std::string line; std::getline(text, line);) {
    std::istringstream fields(line);
    std::string kind, a, b, c;
    fields >> kind >> a;
    if (kind == "top") {
      std::getline(fields, b);
      plan.top[a] = b.empty() ? b : b.substr(1);
    } else if (kind == "technique") {
      plan.intensities.push_back(a);
    } else if (kind == "product") {
      fields >> b >> c;
      plan.stocks.push_back(a);
      plan.used.push_back(b);
      plan.valuations.push_back(c);
    }
  }
  return plan;
}

}  // namespace ostreltest

#endif  // OSTREL_TESTS_JSONPLAN_H_
