// The simplex method's iterations on the progress line.
#ifndef OSTREL_SIMPLEX_REPORTITERATIONS_H_
#define OSTREL_SIMPLEX_REPORTITERATIONS_H_

#include <cstdint>

class ClpSimplex;

namespace ostrel {

// When a progress reporter is installed, passes `model` an event handler
// that shows `what` and the iterations so far (`before` plus the model's
// own) at the end of an iteration, and otherwise does what the solver's own
// handler does.  Does nothing when none is installed.
void reportiterations(ClpSimplex& model, const char* what, int64_t before);

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_REPORTITERATIONS_H_
