// The two forms of a plan beyond the six-line report: the summary for a
// person that --explain adds, and the JSON document of --format=json.
#ifndef OSTREL_DRIVER_PLANOUTPUT_H_
#define OSTREL_DRIVER_PLANOUTPUT_H_

#include <string>

#include "driver/csvtable.h"
#include "driver/planfigures.h"
#include "driver/planningproblem.h"
#include "driver/program.h"
#include "ostrel/ostrel.h"

namespace ostrel {

// Everything a finished run leaves to be told.
struct finishedrun {
  const csvtable& techniquetable;
  const planningproblem& problem;  // intensities and valuations as the run left them
  const planfigures& figures;
  const runresult& result;
  const runoptions& options;
};

// Appends the summary that follows the report: how the run ended, the plan's
// level, and the tables of products by level, binding stocks, stocks left
// idle and techniques at 0, each cut after its first kRowsShown rows.
void writeexplanation(const finishedrun& run, std::string& out);
constexpr int64_t kRowsShown = 10;

// Appends the JSON document of a complete run, ended by a line end.
void writejson(const finishedrun& run, std::string& out);

// The JSON document of a failed run: its exit status as the shell sees it
// and `line`, the line that the report would have been replaced by.  Ended
// by a line end.
std::string jsonfailure(int status, const std::string& line);

// `x` in the shortest form that reads back as the same float; "null" when
// it is not finite.
std::string jsonnumber(float x);

// `s` as a JSON string, quotes included: quote, backslash and control bytes
// escaped, other bytes as they are.
std::string jsonstring(const std::string& s);

}  // namespace ostrel

#endif  // OSTREL_DRIVER_PLANOUTPUT_H_
