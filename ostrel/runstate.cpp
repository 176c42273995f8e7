// Setting up and releasing the working state of a run.
#include "ostrel/runstate.h"

#include <algorithm>
#include <atomic>

namespace ostrel {

// Makes and drops the arrays that the run's routines share, looks up coefficients, and divides
// loops among threads. The constructor only binds references, so the caller's six arrays must
// outlive the object. claimheapspace sizes everything from K and T, builds the technique index,
// then derives the counts, bounds and books that later routines read, and decides last whether
// there is a thread pool. The sharing helpers run on the caller's thread when pool is null, so
// their callers need no second path.
runstate::runstate(array1<int64_t>& outputindex, model& techniques,
                   array1<float>& targets, array1<float>& resources,
                   array1<float>& multipliers, array1<float>& intensities)
    : outputindex(outputindex),
      techniques(techniques),
      targets(targets),
      resources(resources),
      multipliers(multipliers),
      intensities(intensities) {}

void runstate::claimheapspace() {
  headroom = array1<float>("headroom", 0, K());
  // outputvalues is left to the plain redistribution, which alone needs it.
  outputvalues = array1<float>();
  rowscratch = array1<float>("rowscratch", 0, K());
  availability = array1<float>("availability", resources.lo(), resources.hi());
  consumervalues = array1<float>("consumervalues", 1, T());
  totals = array1<float>("totals", 0, K());
  equated = array1<float>("equated", 0, K());
  // Everything below that reads index depends on this line, and scaledzeros must already be set
  // when it runs.
  index = indextechniques(techniques, scaledzeros);
  mapusers(index, T(), leastmappedusers);
  // With every non-zero input below 0 the scan would find no entry above 0.
  firstinput = index.negativeinputs ? K() : findfirstinput();
  techniquevalues = array1<float>("techniquevalues", 1, T());
  valueorder = array1<int32_t>("valueorder", 0, T() - 1);
  valuerunend = array1<int32_t>("valuerunend", 0, T() - 1);
  rankkeys = array1<uint32_t>("rankkeys", 0, T() - 1);
  sparekeys = array1<uint32_t>("sparekeys", 0, T() - 1);
  spareorder = array1<int32_t>("spareorder", 0, T() - 1);
  rankedtechniques = 0;
  leastratios = array1<double>("leastratios", 0, K());
  userinputs = array1<int64_t>("userinputs", 0, K());
  // A user counts with all its inputs, not just j: if two techniques use j, one with 3 inputs and
  // one with 5, userinputs[j] is 8.
  for (int64_t j = 0; j <= K(); j++) {
    int64_t inputs = 0;
    for (int64_t i = index.columnstart[j]; i < index.columnstart[j + 1]; i++) {
      const int64_t t = index.columntechniques[i];
      inputs += index.inputstart[t + 1] - index.inputstart[t];
    }
    userinputs[j] = inputs;
  }
  rankmisses = array1<uint8_t>("rankmisses", 0, K());
  rankmisses.fill(0);
  rankwait = array1<uint8_t>("rankwait", 0, K());
  rankwait.fill(0);
  // Room for the inputs of any technique, or the products of its runs.
  int64_t mostinputs = 0;
  // The larger of the two counts decides: a technique with 4 inputs whose segments span 6 products
  // needs 6 places in gathered.
  for (int64_t t = 1; t <= T(); t++) {
    int64_t inputs = index.inputstart[t + 1] - index.inputstart[t];
    int64_t swept = 0;
    for (int64_t s = index.segmentstart[t]; s < index.segmentstart[t + 1]; s++) {
      swept += index.segmentto[s] - index.segmentfrom[s];
    }
    if (swept > inputs) inputs = swept;
    if (inputs > mostinputs) mostinputs = inputs;
  }
  gathered = array1<float>("gathered", 0, mostinputs - 1);
  raisebooks = array1<raisebook>("raisebooks", 1, T());
  for (int64_t t = 1; t <= T(); t++) {
    // The -1 for scarceproduct keeps givesnothing false until t has been raised once.
    raisebooks[t] = {index.inputstart[t], index.inputstart[t + 1], -1, -1, 0.0f,
                     index.denseinputs(t) ? 1 : 0};
  }
  // The first optimiser's working arrays, and each technique's output of
  // its own product, which its fast forms read for every user they meet.
  mainoutputs = array1<float>("mainoutputs", 1, T());
  // coefficient checks its arguments, so an outputindex entry outside 0..K is caught here.
  for (int64_t t = 1; t <= T(); t++) mainoutputs[t] = coefficient(t, 0, outputindex[t]);
  scooptechniques = array1<scooptechnique>("scooptechniques", 1, T());
  scoopproducts = array1<scoopproduct>("scoopproducts", 0, K());
  scoopstale = array1<uint8_t>("scoopstale", 0, K());
  scoopmeasured = false;
  lastnotequated = array1<int32_t>("lastnotequated", 0, T());
  outputsupwards = true;
  // Equal neighbours pass: 1, 1, 3 gives true and 1, 3, 2 gives false. With fewer than two
  // techniques it stays true.
  for (int64_t t = 2; t <= T(); t++) outputsupwards = outputsupwards && outputindex[t - 1] <= outputindex[t];
  const int want = threads > 0 ? threads : defaultthreads(index.inputproducts.size());
  pool = want > 1 ? std::make_unique<workerpool>(want) : nullptr;
  // A pool of one part would share nothing, so it is dropped and a non-null pool means at least
  // two parts.
  if (pool && pool->parts() == 1) pool = nullptr;
  if (pool) foundahead = array1<foundusers>("foundahead", 0, K());
}

// Replaces each array with an empty one and resets the count and flag that describe their
// contents. The caller's six arrays, scaledzeros and firstinput are left alone.
void runstate::freeheapspace() {
  headroom = array1<float>();
  outputvalues = array1<float>();
  rowscratch = array1<float>();
  availability = array1<float>();
  consumervalues = array1<float>();
  totals = array1<float>();
  equated = array1<float>();
  index = techniqueindex();
  techniquevalues = array1<float>();
  valueorder = array1<int32_t>();
  valuerunend = array1<int32_t>();
  rankkeys = array1<uint32_t>();
  sparekeys = array1<uint32_t>();
  spareorder = array1<int32_t>();
  rankedtechniques = 0;
  leastratios = array1<double>();
  userinputs = array1<int64_t>();
  rankmisses = array1<uint8_t>();
  rankwait = array1<uint8_t>();
  mainoutputs = array1<float>();
  gathered = array1<float>();
  raisebooks = array1<raisebook>();
  scooptechniques = array1<scooptechnique>();
  scoopproducts = array1<scoopproduct>();
  scoopstale = array1<uint8_t>();
  scoopmeasured = false;
  lastnotequated = array1<int32_t>();
  pool = nullptr;
  foundahead = array1<foundusers>();
}

void runstate::shareranges(int64_t from, int64_t to,
                           const std::function<void(int64_t, int64_t, int)>& part) const {
  if (!pool) return part(from, to, 0);
  const int64_t parts = pool->parts(), length = to - from;
  // Each range ends by the same formula the next one starts with, so there is no gap or overlap:
  // 0..10 in 4 parts is cut at 2, 5 and 7. With fewer items than parts some ranges are empty, and
  // part is still called for them.
  pool->run([&](int p) { part(from + length * p / parts, from + length * (p + 1) / parts, p); });
}

void runstate::sharepieces(int64_t from, int64_t to, int64_t piece,
                           const std::function<void(int64_t, int64_t)>& part) const {
  // Without a pool the whole range comes in one call, so part may not count on getting at most
  // `piece` items.
  if (!pool) return part(from, to);
  std::atomic<int64_t> next{from};
  pool->run([&](int) {
    // fetch_add gives each start to one thread only. For 0..10 in pieces of 4 the starts are 0, 4
    // and 8, the last cut to 8..10; a thread that draws 12 or more stops.
    for (int64_t lo = next.fetch_add(piece); lo < to; lo = next.fetch_add(piece)) {
      part(lo, std::min(to, lo + piece));
    }
  });
}

bool runstate::everyrange(int64_t from, int64_t to,
                          const std::function<bool(int64_t, int64_t)>& part) const {
  // One byte per part, as threads writing neighbouring elements of a vector<bool> would race on
  // shared bits.
  std::vector<uint8_t> answers(static_cast<size_t>(parts()), 1);
  shareranges(from, to, [&](int64_t lo, int64_t hi, int p) { answers[static_cast<size_t>(p)] = part(lo, hi); });
  return std::all_of(answers.begin(), answers.end(), [](uint8_t a) { return a != 0; });
}

int64_t runstate::findfirstinput() const {
  // The lowest product with an input above 0 in any technique.  A zero is
  // never above 0, nor is the rescaled zero (a zero or NaN), so only the
  // model's entries are looked at.
  int64_t r = K();
  const modelside in = inputsof(techniques);
  for (int64_t t = 1; t <= T(); t++) {
    // Stopping at the first product not below r relies on each technique's entries running upwards
    // by product. Once r is 5, later techniques are searched only below 5.
    for (int64_t e = in.start[t]; e < in.start[t + 1] && in.product[e] < r; e++) {
      if (in.amount[e] > 0.0f) r = in.product[e];
    }
  }
  return r;
}

// Layer 0 reads the outputs and any other value the inputs. An entry the model holds is returned
// as it is, even if it is zero.
float runstate::coefficient(int64_t t, int layer, int64_t j) const {
  if (t < 1 || t > T()) throwrangeerror("techniques", 1, t, 1, T());
  if (j < 0 || j > K()) throwrangeerror("techniques", 3, j, 0, K());
  const modelside side = layer == 0 ? outputsof(techniques) : inputsof(techniques);
  const int64_t e = findentry(side, t, j);
  if (e >= 0) return side.amount[e];
  return scaledzeros.empty() ? 0.0f : scaledzeros[j];
}

// The row lives in the shared rowscratch, so the next call overwrites it and two threads may not
// call this at once.
const float* runstate::wholerow(int64_t t, int layer) {
  const modelside side = layer == 0 ? outputsof(techniques) : inputsof(techniques);
  float* row = rowscratch.data();
  // The zeros go in first so that the entries held can then overwrite them.
  for (int64_t j = 0; j <= K(); j++) row[j] = scaledzeros.empty() ? 0.0f : scaledzeros[j];
  for (int64_t e = side.start[t]; e < side.start[t + 1]; e++) row[side.product[e]] = side.amount[e];
  return row;
}

}  // namespace ostrel
