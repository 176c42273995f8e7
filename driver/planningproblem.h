// Turning the three loaded tables into the optimiser's arrays, and writing
// the report of the plan.
#ifndef OSTREL_DRIVER_PLANNINGPROBLEM_H_
#define OSTREL_DRIVER_PLANNINGPROBLEM_H_

#include <string>

#include "common/checkedarray.h"
#include "driver/csvtable.h"

namespace ostrel {

// The five arrays that ostrelmethod takes.
struct planningproblem {
  array3<float> techniques;  // [1..T, 0..1, 0..R-1]: layer 0 outputs, layer 1 inputs negated
  array1<float> targets;     // [0..N-1]
  array1<float> resources;   // [0..M-1]
  array1<float> multipliers; // [0..M-1], filled by the run
  array1<float> intensities; // [1..T], filled by the run
};

// Builds the problem.  The technique table's data rows come in two halves of
// R = rows div 2 each: inputs of products 0..R-1, then their outputs (an odd
// last row is not used); targets and stocks are the first data row of their
// tables.  Throws rangecheckerror when the target or resource table has
// columns but no data row.  A technique table whose tree holds its body
// apart gives its body columns to the technique array (csvtree::takebody).
planningproblem setupproblem(csvtable& techniquetable, const csvtable& targettable,
                             const csvtable& resourcetable);

// Appends the six-line report to `out`: "intensities", the technique names,
// their intensities, "odvs", the product names, their valuations.  On a
// rangecheckerror `out` holds what was written before it.
void writereport(const csvtable& techniquetable, const planningproblem& problem,
                 std::string& out);

// A number as the report writes it: fixed point, five decimals, at least 12
// characters, right-aligned.
void appendreportnumber(std::string& out, float x);

// The shortest text that reads back as the same float ("25", "0.3",
// "1e-45"); "inf", "-inf" or "nan" for a value that is not finite.
std::string shortestfloat(float x);

}  // namespace ostrel

#endif  // OSTREL_DRIVER_PLANNINGPROBLEM_H_
