// Turning the three loaded tables into the optimiser's arrays.
#ifndef OSTREL_SETUP_PLANNINGPROBLEM_H_
#define OSTREL_SETUP_PLANNINGPROBLEM_H_

#include "common/checkedarray.h"
#include "longtables/longtables.h"
#include "model/model.h"
#include "setup/csvtable.h"

namespace ostrel {

// The five arrays that ostrelmethod takes.
struct planningproblem {
  model techniques;          // T techniques, R products; inputs stored negated
  array1<float> targets;     // [0..N-1]
  array1<float> resources;   // [0..M-1]
  array1<float> multipliers; // [0..M-1], filled by the run
  array1<float> intensities; // [1..T], filled by the run
};

// Builds the problem.  The technique table's data rows come in two halves of
// R = rows div 2 each: inputs of products 0..R-1, then their outputs (an odd
// last row is not used); targets and stocks are the first data row of their
// tables.  Throws rangecheckerror when the target or resource table has
// columns but no data row.  The model keeps the coefficients that are not
// 0, read from the tree's body, or from its sparse columns when it holds
// its body apart.
planningproblem setupproblem(csvtable& techniquetable, const csvtable& targettable,
                             const csvtable& resourcetable);

// Builds the problem from a model read from long tables: its amounts move
// into the problem's model, its targets and stocks into their arrays; its
// names stay in `read`.
planningproblem setuplongproblem(longmodel& read);

}  // namespace ostrel

#endif  // OSTREL_SETUP_PLANNINGPROBLEM_H_
