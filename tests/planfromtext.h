// Plans three tables given as CSV text, as the program plans them once
// loaded, for the whole-program tests that need no files.
#ifndef OSTREL_TESTS_PLANFROMTEXT_H_
#define OSTREL_TESTS_PLANFROMTEXT_H_

#include <string>

#include "program/program.h"
#include "tests/tableof.h"

namespace ostrel {

// Returns planandreport's status; `out` holds what it appended.
inline int planfromtext(const std::string& t, const std::string& g, const std::string& r,
                        std::string& out, const runoptions& options) {
  csvtable techniques = tableof(t), targets = tableof(g), stocks = tableof(r);
  return planandreport(techniques, targets, stocks, out, nullptr, options);
}

}  // namespace ostrel

#endif  // OSTREL_TESTS_PLANFROMTEXT_H_
