// A run of the method with its raises counted.  The counter sits here, not
// in the optimiser: redistribution is written out again over the run's
// public routines (getavailability, raisetechnique), the rest of the run is
// the run's own, and the plan is compared with the program's.
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/ceilingwork.h"
#include "ostrel/ostrel.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"
#include "program/rf.h"
#include "setup/csvtable.h"
#include "setup/planningproblem.h"

namespace ostrel {

int64_t storebytes(int64_t n, int64_t span) {
  const int64_t list = 8 * n, whole = 4 * span;
  return list < whole ? list : whole;
}

namespace {

// redistributeresources, with each raise counted: technique values, the
// availability, then products upwards, raising the best users (or, when
// the best value is 0 and some technique does not use the product, every
// technique whose value for it is 0).
void countedredistribution(runstate& run, const std::vector<int64_t>& rowbytes,
                           raisework& count) {
  const int64_t n = run.K() + 1, T = run.T();
  bool finite = true;
  for (int64_t j = 0; j < n; j++) finite = finite && std::isfinite(run.multipliers[j]);
  std::vector<float> value(static_cast<size_t>(T + 1), 0.0f);
  const techniqueindex& index = run.index;
  for (int64_t t = 1; t <= T; t++) {
    float sum = 0.0f;
    if (finite) {
      for (int64_t i = index.outputstart[t]; i < index.outputstart[t + 1]; i++) {
        const int64_t j = index.outputproducts[i];
        sum = sum + run.coefficient(t, 0, j) * run.multipliers[j];
      }
    } else {
      for (int64_t j = 0; j < n; j++) sum = sum + run.coefficient(t, 0, j) * run.multipliers[j];
    }
    value[static_cast<size_t>(t)] = sum;
  }
  run.getavailability();
  run.lastredistribution = {run.availabilityisbounded(), 0, true};
  // A raise that gives nothing reads the number of the product that was
  // the technique's scarcest and that product's availability.
  auto raise = [&](int64_t t) {
    const bool nothing = run.givesnothing(t);
    count.bytes += nothing ? 8 : rowbytes[static_cast<size_t>(t)];
    count.nothing += nothing;
    run.raisetechnique(t);
    count.raises++;
  };
  for (int64_t k = 0; k < n; k++) {
    if (!(run.availability[k] > 0.0f)) continue;
    const int64_t first = index.userstart[k], last = index.userstart[k + 1];
    float best = -kLargestFloat;
    for (int64_t i = first; i < last; i++) {
      const float v = value[static_cast<size_t>(index.users[i])];
      if (v > best) best = v;
    }
    const bool nonusers = last - first < T;
    if (nonusers && 0.0f > best) best = 0.0f;
    if (nonusers && best == 0.0f) {
      int64_t i = first;
      for (int64_t t = 1; t <= T; t++) {
        float v = 0.0f;
        const bool user = i < last && index.users[i] == t;
        if (user) {
          v = value[static_cast<size_t>(t)];
          i++;
        }
        if (v == best) {
          if (!user) run.lastredistribution.usersonly = false;
          raise(t);
        }
      }
    } else {
      for (int64_t i = first; i < last; i++) {
        if (value[static_cast<size_t>(index.users[i])] == best) raise(index.users[i]);
      }
    }
  }
}

// initialattempt with the counted redistribution.
void countedattempt(runstate& run, const std::vector<int64_t>& rowbytes, raisework& count) {
  run.intensities.fill(0.0f);
  countedredistribution(run, rowbytes, count);
  run.totals.fill(0.0f);
  for (int64_t t = 1; t <= run.T(); t++) {
    const int64_t o = run.outputindex[t];
    const float term = run.coefficient(t, 0, o) * run.intensities[t] * run.multipliers[o];
    run.totals[o] = term + run.totals[o];
  }
  if (!run.somepositivetargetsstillzero()) {
    run.resolved = true;
  } else {
    run.raisestarvedmultipliers();
    run.renormalisemultipliers();
  }
}

// initialsearch with counted attempts, ending a search that cannot succeed
// where the program's does; false when it fails.  `attempts` counts the
// attempts that ran.
bool countedsearch(runstate& run, const std::vector<int64_t>& rowbytes, raisework& count,
                   int64_t& attempts) {
  run.multipliers.fill(1.0f);
  run.resolved = false;
  run.trys = 0;
  const double mostattempts = kAttemptsPerTechnique * static_cast<double>(run.T());
  std::vector<float> seen;
  int64_t seenat = 0, round = 1;
  bool skipped = false;
  if (!run.targetswithoutmaker().empty()) run.trys = static_cast<int64_t>(mostattempts);
  while (!run.resolved) {
    countedattempt(run, rowbytes, count);
    attempts++;
    run.trys++;
    stepsize = stepsize * kStepsizeDecay;
    if (static_cast<double>(run.trys) > mostattempts) return false;
    if (run.resolved || skipped || !runstate::raisesnothing(stepsize)) continue;
    const size_t n = static_cast<size_t>(run.multipliers.size());
    if (!seen.empty() &&
        std::memcmp(seen.data(), run.multipliers.data(), n * sizeof(float)) == 0) {
      const int64_t cycle = run.trys - seenat;
      const int64_t last = static_cast<int64_t>(mostattempts);
      run.trys += (last - run.trys) / cycle * cycle;
      skipped = true;
    } else if (seen.empty() || run.trys - seenat == round) {
      if (!seen.empty()) round *= 2;
      seen.assign(run.multipliers.data(), run.multipliers.data() + n);
      seenat = run.trys;
    }
  }
  return true;
}

// mainloop with elvards and the counted redistribution; `entries` counts
// what its rescales summed.
void countedmainloop(runstate& run, const std::vector<int64_t>& rowbytes, raisework& count,
                     int64_t& entries) {
  run.trys = 0;
  stepsize = kStartStepsize;
  run.computetotalsetc();
  const float positivetargets = static_cast<float>(run.numpostargets());
  for (;;) {
    run.lowernonequatedmultipliers();
    run.lowernonequatedintensities();
    countedredistribution(run, rowbytes, count);
    run.rescaleafterredistribution();
    entries += run.rescaledentries;
    stepsize = stepsize * kStepsizeDecay;
    run.computetotalsetc();
    run.trys++;
    float equatedcount = 0.0f;
    for (int64_t j = run.K(); j >= 0; j--) equatedcount = equatedcount + run.equated[j];
    if (equatedcount == positivetargets || run.trys > kMostSteps ||
        static_cast<double>(stepsize) < kSmallestStepsize) {
      break;
    }
  }
}

// The sizes of the run's coefficient stores, from its index.
void measurestores(const runstate& run, runwork& work, std::vector<int64_t>& rowbytes) {
  const techniqueindex& index = run.index;
  work.products = run.K() + 1;
  work.techniques = run.T();
  work.inputs = index.inputcoefficients.size();
  work.outputs = index.outputproducts.size();
  work.userbytes = 4 * index.users.size();
  rowbytes.assign(static_cast<size_t>(run.T() + 1), 0);
  for (int64_t t = 1; t <= run.T(); t++) {
    const int64_t n = index.inputstart[t + 1] - index.inputstart[t];
    // A swept technique reads its runs whole, a walked one its list.
    int64_t slots = 0;
    for (int64_t s = index.segmentstart[t]; s < index.segmentstart[t + 1]; s++) {
      slots += index.segmentto[s] - index.segmentfrom[s];
    }
    const int64_t b = index.denseinputs(t) ? storebytes(n, slots) : storebytes(n, 2 * n);
    rowbytes[static_cast<size_t>(t)] = b;
    work.rowbytes += b;
  }
  for (int64_t j = 0; j <= run.K(); j++) {
    const int64_t first = index.columnstart[j], last = index.columnstart[j + 1];
    const int64_t span = last > first ? index.columntechniques[last - 1] -
                                            index.columntechniques[first] + 1
                                      : 0;
    work.columnbytes += storebytes(last - first, span);
  }
}

bool samebits(const array1<float>& a, const array1<float>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), static_cast<size_t>(a.size()) * sizeof(float)) == 0;
}

}  // namespace

runwork countwork(const std::string& techniquepath, const std::string& targetpath,
                  const std::string& resourcepath) {
  const std::vector<std::string> args = {"ostrel_ceiling", techniquepath, targetpath,
                                         resourcepath};
  csvtable techniquetable, targettable, resourcetable;
  rf(1, args, techniquetable);
  rf(2, args, targettable);
  rf(3, args, resourcetable);

  runwork work;
  planningproblem counted = setupproblem(techniquetable, targettable, resourcetable);
  // The program's run gets a copy: set-up takes the technique table's body.
  planningproblem plain = counted;
  checkmodel(counted.techniques, counted.targets, counted.resources, counted.multipliers,
             counted.intensities);
  array1<int64_t> outputindex = outputindexof(counted.techniques);
  array1<float> relativetargets = relativetargetsof(counted.targets);
  scaletotargets(counted.techniques, counted.resources, counted.targets, relativetargets);
  {
    runstate run(outputindex, counted.techniques, relativetargets, counted.resources,
                 counted.multipliers, counted.intensities);
    optimiser = optimisers::elvards;
    stepsize = kStartStepsize;
    run.claimheapspace();
    std::vector<int64_t> rowbytes;
    measurestores(run, work, rowbytes);
    work.resolved = countedsearch(run, rowbytes, work.search, work.attempts);
    if (work.resolved) {
      countedmainloop(run, rowbytes, work.mainloop, work.rescaleentries);
      work.steps = run.trys;
      run.rescaleall();
    }
    const int64_t trys = run.trys;
    run.freeheapspace();

    // The program's run of the same model.
    optimiser = optimisers::elvards;
    stepsize = kStartStepsize;
    try {
      ostrelmethod(plain.techniques, plain.targets, plain.resources, plain.multipliers,
                   plain.intensities);
      work.agrees = work.resolved && samebits(plain.intensities, counted.intensities) &&
                    samebits(plain.multipliers, counted.multipliers);
    } catch (const initialsearchfailed& e) {
      // The search leaves the multipliers and intensities of its last
      // attempt.
      work.agrees = !work.resolved && e.trys == trys &&
                    samebits(plain.intensities, counted.intensities) &&
                    samebits(plain.multipliers, counted.multipliers);
    }
  }
  unscalefromtargets(counted.techniques, counted.resources, counted.targets, relativetargets);
  return work;
}

}  // namespace ostrel
