// Writing a model as long tables, which the program reads back with
// --tables=long to the same report.
#ifndef OSTREL_WRITERS_WRITELONGTABLES_H_
#define OSTREL_WRITERS_WRITELONGTABLES_H_

#include <string>

#include "setup/modelnames.h"
#include "setup/planningproblem.h"

namespace ostrel {

// Writes the model of `problem` (as set up, before any run) as
// DIR/techniques.csv, DIR/targets.csv and DIR/resources.csv, making DIR
// when it is missing.  Techniques and products are named as the report
// names them from `names`, amounts in the shortest text
// that reads back as the same float; a technique's rows follow one another
// in product order, a technique with no amount is declared by a row of
// empty amounts for the last product, and only targets above 0 are listed.
// Returns false, with `why` (one line) and nothing written, when the model
// cannot be keyed by name (an empty name, two products or two techniques
// that share one, techniques without products), when the targets or stocks
// are not one per product, when an amount is negative or not finite, or
// when a file cannot be written (then what is written stays).
// REQUIRES: `names` names the techniques and products of `problem`.
bool writelongtables(const modelnames& names, const planningproblem& problem,
                     const std::string& dir, std::string& why);

}  // namespace ostrel

#endif  // OSTREL_WRITERS_WRITELONGTABLES_H_
