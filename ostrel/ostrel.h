// The planning optimiser: given a linear production model, computes the
// intensity of every technique and the valuation (resolving multiplier) of
// every product by the iterative method of resolving multipliers.
//
// Products are numbered 0..K, techniques 1..T.  All arithmetic is single
// precision and evaluated in a fixed order, so a model always gives the same
// plan, bit for bit.
#ifndef OSTREL_OSTREL_OSTREL_H_
#define OSTREL_OSTREL_OSTREL_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/checkedarray.h"
#include "model/model.h"

namespace ostrel {

// The inner optimiser that the main loop runs.
enum class optimisers { ostrels, elvards };

// Unit settings, process-wide.  Start values: ostrels and 0.1.
extern optimisers optimiser;
extern float stepsize;

// Why a model was refused before the run started.
class invalidmodel : public std::runtime_error {
 public:
  enum class reason {
    targetcount,    // the target vector's length differs from the product count
    resourcecount,  // the resource vector's length differs from the product count
    nooutput,       // a technique has no positive output
    firsttarget,    // the first product's target is not positive
  };
  invalidmodel(reason why, int64_t got, int64_t products, int64_t technique);

  // The line that says why: "invalid model: " and the reason, naming the
  // technique without output or the first product by `name` when there is
  // one.  what() is this line without a name.
  std::string line(const std::optional<std::string>& name = std::nullopt) const;

  reason why;
  int64_t got;        // targetcount/resourcecount: the vector's length
  int64_t products;   // the technique table's product count, K + 1
  int64_t technique;  // nooutput: the technique without output
};

// Why the main loop of a run stopped, in the order it tests.
enum class stopreason {
  equated,   // every product with a target above 0 was equated
  steps,     // more than 500 steps had run
  stepsize,  // the step size had decayed below 0.001
};

// What a run knows at its end, beyond the plan itself.
struct runresult {
  int64_t steps = 0;  // steps of the main loop
  stopreason stop = stopreason::equated;
  // Products with a target above 0, and how many of them the last step
  // left equated (within 0.001 of the lowest total, before the final
  // scaling to the stocks).
  int64_t targetproducts = 0;
  int64_t equatedproducts = 0;
};

// The initial search gave up after `trys` attempts.  what() is the line
// that says so.
class initialsearchfailed : public std::runtime_error {
 public:
  explicit initialsearchfailed(int64_t trys, std::vector<int64_t> starved = {},
                               bool lastattempt = true);
  int64_t trys;
  // The products, upwards, that had a target above 0 and a total not above 0
  // in the last attempt: the ones the search could not get made.
  std::vector<int64_t> starved;
  // False when the search ended early because a product with a target is no
  // technique's product: `starved` is then that of the one attempt run, and
  // only its products nobody makes are sure to be starved at the end too.
  bool lastattempt = true;
};

// The first of those checks: a target and a stock for every product of the
// technique table.  Throws invalidmodel (targetcount, then resourcecount).
void checkcounts(const model& techniques, const array1<float>& targets,
                 const array1<float>& resources);

// The checks ostrelmethod makes on entry, before it changes anything: throws
// invalidmodel or rangecheckerror as it would.
void checkmodel(const model& techniques, const array1<float>& targets,
                const array1<float>& resources, const array1<float>& multipliers,
                const array1<float>& intensities);

// Runs one whole optimisation.
//   techniques: the model, T techniques and K + 1 products, inputs stored
//     negated; its coefficients are rescaled during the call and restored on
//     every way out, by return or by any exception, up to the rounding of one
//     division and one multiplication per coefficient.  Where rescaling
//     makes a zero into NaN (a target far below the first's, or an infinite
//     first target), every technique is first given an entry for that
//     product, which stays.
//   targets [0..K], resources [0..K]: plan targets and stocks; resources
//     rescaled and restored as techniques are.
//   multipliers [0..K], intensities [1..T]: receive the results.
// Throws invalidmodel before changing anything when the model is refused,
// checking in this order: the target count, the resource count, every
// technique's output (techniques upwards), the first product's target.  A
// model without techniques is not refused: its initial search gives up after
// one attempt.  Throws rangecheckerror, also before changing anything, when
// multipliers does not have K + 1 entries or intensities T.
// Throws initialsearchfailed when no initial multipliers are found, with
// multipliers and intensities left as the search left them.  Throws
// notenoughmemory when the working arrays do not fit.  Unless `result` is
// null, fills it after a complete run; the plan is the same either way.
// `threads` share the run's sums (0: as many as the model's size calls
// for); the plan is the same bytes for any number.
void ostrelmethod(model& techniques, array1<float>& targets,
                  array1<float>& resources, array1<float>& multipliers,
                  array1<float>& intensities, runresult* result = nullptr, int threads = 0);

}  // namespace ostrel

#endif  // OSTREL_OSTREL_OSTREL_H_
