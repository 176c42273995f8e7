// What a run is asked for beyond the tables: the optimiser, the outputs and
// the linear program's settings.  The command line fills it; set-up, the
// writers and the program read it.
#ifndef OSTREL_SETUP_RUNOPTIONS_H_
#define OSTREL_SETUP_RUNOPTIONS_H_

#include <string>

#include "pdhg/pdhg.h"
#include "simplex/simplex.h"

namespace ostrel {

// How the result goes to standard output.
enum class outputformat {
  report,  // the six-line report
  json,    // one JSON document
};

// Which optimiser plans: one of the method's two inner optimisers, the
// simplex method on the linear program of the planning problem, or the
// first-order method on it.
enum class optimiserchoice { elvards, ostrels, simplex, pdhg };

// The name the option and the outputs give it.
const char* optimisername(optimiserchoice o);

// What a run is asked for beyond the tables.
struct runoptions {
  optimiserchoice optimiser = optimiserchoice::elvards;
  std::string lpfile;  // where to write the linear program; empty for none
  std::string tablesdir;  // where to write the model as long tables; empty for none
  bool explain = false;  // the summary after the report
  outputformat format = outputformat::report;  // the report, or the JSON document in its place
  lpsettings simplex;  // how the linear program is solved, when it is
  // Where the plan's inputs come from: the stocks alone, or also what its
  // techniques make (the simplex optimiser only).
  lpbalance balance = lpbalance::stocks;
  pdhgrequest pdhg;    // the first-order method's gap and limits
};

}  // namespace ostrel

#endif  // OSTREL_SETUP_RUNOPTIONS_H_
