// The simplex method's work, counted from the solver's own arrays rather
// than the clock, so that a limit on it stops the solver at the same
// iteration on every run and every build.
#ifndef OSTREL_SIMPLEX_METERWORK_H_
#define OSTREL_SIMPLEX_METERWORK_H_

#include <cstdint>

class ClpSimplex;

namespace ostrel {

struct simplexwork {
  // Work done so far.  An iteration's work is what its solves read of the
  // basis factorisation (the elements of L, U and the updates R, and the
  // square of the dense block, which they go through in full) plus the
  // rows and columns it prices.  On the programs measured a unit took 4 to
  // 9 ns of CPU, about the same in both phases of one program.
  int64_t done = 0;
  // The solver stops (status 5) at the end of the first iteration after
  // which `done` exceeds this; below 0, never.
  int64_t limit = -1;
};

// Passes `model` an event handler that adds each iteration's work to
// `work` and stops the solver once it is past work.limit.  When a progress
// reporter is installed it also shows `what` and the iterations so far
// (`before` plus the model's own).  Otherwise it does what the solver's
// own handler does.  `work` must outlive the model's solves.
void meterwork(ClpSimplex& model, simplexwork& work, const char* what, int64_t before);

// The work of one iteration on `model` as it stands (see simplexwork).
int64_t iterationwork(const ClpSimplex& model);

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_METERWORK_H_
