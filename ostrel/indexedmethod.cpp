// The driver of a run: the search for initial multipliers, the main loop of
// the inner optimiser and the final scaling to the stocks.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/progress.h"
#include "ostrel/cyclefinder.h"
#include "ostrel/ostrel.h"
#include "ostrel/runstate.h"

namespace ostrel {

void runstate::indexedmethod() {
  claimheapspace();
  initialsearch();
  mainloop();
  rescaleall();
  freeheapspace();
}

void runstate::initialsearch() {
  multipliers.fill(1.0f);
  resolved = false;
  trys = 0;
  // Formed in double so that it cannot overflow; with T = 0 the first
  // attempt already gives up.
  const double mostattempts = kAttemptsPerTechnique * static_cast<double>(T());
  // Once the step size is so small that every raise factor is exactly 1, an
  // attempt is a function of the multipliers alone.  When they come back to
  // a value they had, the attempts since then repeat unresolved until the
  // limit: whole rounds of that cycle are skipped, and the attempts that
  // remain run as usual, so the failure reports what the last attempt
  // gives.  Without this, a model that cannot resolve runs 10000 x T
  // attempts, hours for a few hundred techniques.
  cyclefinder cycles;
  bool skipped = false;
  // A product with a target above 0 that is no technique's product never
  // gets a total above 0, since an attempt writes totals only at the
  // techniques' products: no attempt can resolve, and the search ends at the
  // limit whatever happens in between.  The count starts just below the
  // limit so that one attempt runs.  Its starved products are reported as
  // such: which of them the full search would still have left starved in its
  // last attempt is not known, only that the ones nobody makes would be.
  const bool nomaker = shortcuts && !targetswithoutmaker().empty();
  if (nomaker) trys = static_cast<int64_t>(mostattempts);
  reusedhandouts = 0;
  handout = handoutrecord{};
  while (!resolved) {
    initialattempt();
    trys++;
    if (progressreporter* p = progressdue()) {
      p->show("the method: initial search, attempt " + std::to_string(trys));
    }
    stepsize = stepsize * kStepsizeDecay;
    // Tested after every attempt, the one that resolved included.
    if (static_cast<double>(trys) > mostattempts) {
      throw initialsearchfailed(trys, starvedproducts(), !nomaker);
    }
    if (!shortcuts || resolved || skipped || !raisesnothing(stepsize)) continue;
    const int64_t cycle =
        cycles.next(multipliers.data(), static_cast<size_t>(multipliers.size()), trys);
    if (cycle > 0) {
      // The attempt that makes trys exceed the limit must still run.
      const int64_t last = static_cast<int64_t>(mostattempts);
      trys += (last - trys) / cycle * cycle;
      skipped = true;
    }
  }
  handout = handoutrecord{};
}

std::vector<int64_t> runstate::targetswithoutmaker() const {
  std::vector<bool> made(static_cast<size_t>(K() + 1), false);
  for (int64_t t = 1; t <= T(); t++) made[static_cast<size_t>(outputindex[t])] = true;
  std::vector<int64_t> without;
  for (int64_t j = 0; j <= targets.hi() && j <= K(); j++) {
    if (targets[j] > 0.0f && !made[static_cast<size_t>(j)]) without.push_back(j);
  }
  return without;
}


namespace {
// After this many records in a row that served no attempt, one hand-out in
// 2^kMostRecordMisses is recorded.
constexpr int kMostRecordMisses = 6;
}  // namespace

bool runstate::raisesnothing(float step) {
  for (int draw = 0; draw <= 7; draw++) {
    if (raisefactor(step, draw) != 1.0f) return false;
  }
  return true;
}

void runstate::initialattempt() {
  // With every raise factor exactly 1 an attempt changes the multipliers
  // only by renormalising them: the hand-out of one such attempt may serve
  // the next ones.
  const bool renormalisesonly = raisesnothing(stepsize);
  if (!renormalisesonly) handout.kept = false;
  const bool offered = renormalisesonly && handout.kept;
  const bool reused = renormalisesonly && reusehandout();
  if (offered) {
    // Where the values keep parting and meeting, every hand-out differs
    // from the one before and no record serves: then records are made
    // only now and then.  Whether a record is made changes no result.
    if (reused) {
      handout.served++;
      handout.misses = 0;
    } else if (handout.served == 0) {
      handout.misses = std::min(handout.misses + 1, kMostRecordMisses);
      handout.wait = (int64_t{1} << handout.misses) - 1;
    }
  }
  if (!reused) {
    intensities.fill(0.0f);  // a reused hand-out brings its own
    const bool waiting = handout.wait > 0;
    if (waiting) handout.wait--;
    handout.recording = renormalisesonly && reusehandouts && !plainforms && !waiting;
    handout.served = 0;
    handout.products.clear();
    handout.raisedstart.clear();
    handout.raised.clear();
    redistributeresources();
    keephandout();
  }
  // Each total is weighted by its product's multiplier, formed left to right.
  totals.fill(0.0f);
  if (sizedforranges()) {
    // The same sums through unchecked views: claimheapspace read every
    // technique's output at outputindex[t], so each is a product 0..K.
    const auto o = outputindex.unchecked<1>();
    const auto main = mainoutputs.unchecked<1>();
    const auto x = intensities.unchecked<1>();
    const float* m = multipliers.data();
    float* total = totals.data();
    for (int64_t t = 1; t <= T(); t++) {
      const int64_t j = o[t];
      const float term = main[t] * x[t] * m[j];
      total[j] = term + total[j];
    }
  } else {
    for (int64_t t = 1; t <= T(); t++) {
      int64_t o = outputindex[t];
      float term = mainoutputs[t] * intensities[t] * multipliers[o];
      totals[o] = term + totals[o];
    }
  }
  if (targets.lo() == 0 && targets.size() == K() + 1) {
    // Over the same products, raising the starved ones tells whether there
    // are any.
    if (raisestarvedmultipliers()) {
      renormalisemultipliers();
    } else {
      resolved = true;
    }
  } else if (!somepositivetargetsstillzero()) {
    resolved = true;
  } else {
    raisestarvedmultipliers();
    renormalisemultipliers();
  }
}

float runstate::raisefactor(float step, int draw) {
  return ((step * static_cast<float>(draw)) / 8.0f + 1.0f) + step;
}

bool runstate::raisestarvedmultipliers() {
  // Products upwards: the order decides which draw each product gets.
  bool raised = false;
  if (targets.lo() == 0 && targets.size() == K() + 1 && sizedforranges()) {
    const float* target = targets.data();
    const float* total = totals.data();
    float* m = multipliers.data();
    for (int64_t j = 0; j <= K(); j++) {
      if (target[j] > 0.0f && !(total[j] > 0.0f)) {
        int draw = random.next() & 7;
        m[j] = m[j] * raisefactor(stepsize, draw);
        raised = true;
      }
    }
    return raised;
  }
  for (int64_t j = 0; j <= K(); j++) {
    if (targets[j] > 0.0f && !(totals[j] > 0.0f)) {
      int draw = random.next() & 7;
      multipliers[j] = multipliers[j] * raisefactor(stepsize, draw);
      raised = true;
    }
  }
  return raised;
}

void runstate::mainloop() {
  trys = 0;
  stepsize = kStartStepsize;
  computetotalsetc();
  const float positivetargets = static_cast<float>(numpostargets());
  for (;;) {
    if (optimiser == optimisers::ostrels) {
      ostrelsoptimiser();
    } else if (optimiser == optimisers::elvards) {
      elvardsoptimiser();
    }
    computetotalsetc();
    trys++;
    // Summed downwards over all products, whatever their target.  Each
    // mark is 0 or 1, so every partial sum is a whole number; up to 2^24
    // products they are all exact, and the threads may count ranges of
    // products and add the counts.
    float equatedcount = 0.0f;
    if (parts() == 1 || K() + 1 > (int64_t{1} << 24)) {
      for (int64_t j = K(); j >= 0; j--) {
        equatedcount = equatedcount + equated[j];
      }
    } else {
      const float* marks = equated.data();
      std::vector<float> counts(static_cast<size_t>(parts()), 0.0f);
      shareranges(0, K() + 1, [&](int64_t from, int64_t to, int p) {
        float count = 0.0f;
        for (int64_t j = to - 1; j >= from; j--) count = count + marks[j];
        counts[static_cast<size_t>(p)] = count;
      });
      for (float count : counts) equatedcount = equatedcount + count;
    }
    if (progressreporter* p = progressdue()) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "the method: step %lld, step size %.3g, %.0f of %.0f target products level",
                    static_cast<long long>(trys), static_cast<double>(stepsize),
                    static_cast<double>(equatedcount), static_cast<double>(positivetargets));
      p->show(line);
    }
    if (equatedcount == positivetargets) {
      stop = stopreason::equated;
      break;
    }
    if (trys > kMostSteps) {
      stop = stopreason::steps;
      break;
    }
    if (static_cast<double>(stepsize) < kSmallestStepsize) {
      stop = stopreason::stepsize;
      break;
    }
  }
  // Counted now: freeheapspace releases the marks.
  equatedtargets = 0;
  for (int64_t j = 0; j <= targets.hi() && j <= K(); j++) {
    if (targets[j] > 0.0f && equated[j] == 1.0f) equatedtargets++;
  }
}

runresult runstate::result() const {
  runresult r;
  r.steps = trys;
  r.stop = stop;
  r.targetproducts = numpostargets();
  r.equatedproducts = equatedtargets;
  return r;
}

int64_t runstate::numpostargets() const {
  int64_t count = 0;
  for (int64_t j = targets.hi(); j >= 0; j--) {
    if (targets[j] > 0.0f) count++;
  }
  return count;
}

std::vector<int64_t> runstate::starvedproducts() const {
  std::vector<int64_t> starved;
  for (int64_t j = 0; j <= targets.hi(); j++) {
    if (targets[j] > 0.0f && !(totals[j] > 0.0f)) starved.push_back(j);
  }
  return starved;
}

bool runstate::somepositivetargetsstillzero() const {
  bool found = false;
  // A NaN total counts as not above 0.
  for (int64_t j = targets.hi(); j >= 0; j--) {
    if (targets[j] > 0.0f && !(totals[j] > 0.0f)) found = true;
  }
  return found;
}

}  // namespace ostrel
