// The planning problem as a linear program, for an exact solver to hold the
// plan against.
#ifndef OSTREL_WRITERS_WRITELP_H_
#define OSTREL_WRITERS_WRITELP_H_

#include "setup/modelnames.h"
#include "setup/planningproblem.h"
#include "simplex/simplex.h"
#include "writers/outputfile.h"

namespace ostrel {

// Writes, in CPLEX LP format, the program: maximise L subject to
//   for every product j with a target above 0:
//     sum over t of out[t][j] x_t - target_j L >= 0        (row "target<j+1>")
//   for every product j some technique uses (an input not 0):
//     sum over t of in[t][j] x_t <= stock_j                 (row "stock<j+1>")
//   x_t >= 0, L >= 0,
// with the coefficients, targets and stocks as read.  Technique t is the
// variable x<t>; comment lines at the top name every technique and product.
// Every number is written in the shortest form that reads back as the same
// float.
//
// Under the net balance the program is instead: maximise L subject to
//   for every product j with a target above 0 or that some technique makes
//   or uses:
//     sum over t of (out[t][j] - in[t][j]) x_t - target_j L >= -stock_j
//                                                            (row "balance<j+1>")
// where each coefficient out - in is written in the shortest form that
// reads back as the same double (the difference of two floats).
// REQUIRES: `problem` is as setupproblem made it, not yet run, and its
// targets and stocks have one entry per product.
void writelp(const modelnames& names, const planningproblem& problem, outputfile& out,
             lpbalance balance = lpbalance::stocks);

}  // namespace ostrel

#endif  // OSTREL_WRITERS_WRITELP_H_
