#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "pdhg/boundedsum.h"
#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

// Each balance row's net output at `plan`, summed in double over the
// techniques upwards.
std::vector<double> netoutput(const planninglp& lp, const std::vector<double>& plan) {
  std::vector<double> net(static_cast<size_t>(lp.rows()), 0.0);
  for (int64_t t = 0; t < lp.techniques; t++) {
    const double xt = plan[static_cast<size_t>(t)];
    if (xt == 0.0) continue;
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      net[static_cast<size_t>(lp.row[static_cast<size_t>(e)])] += lp.entry(static_cast<size_t>(e)) * xt;
    }
  }
  return net;
}

// Rounds of making up shortfalls: a shortfall shrinks by the share of a
// product its makers use, round after round, so a few dozen leave what the
// first-order method left at the rounding of double.  On a model of ten
// thousand products about a dozen run, each moving a few hundred makers.
constexpr int kMakeUpRounds = 40;

}  // namespace

bool repairnetplan(const planninglp& lp, const mainmakers& makers, const std::vector<double>& x,
                   double goal, array1<float>& intensities) {
  const size_t rows = static_cast<size_t>(lp.rows());
  std::vector<double> plan(static_cast<size_t>(lp.techniques));
  for (int64_t t = 0; t < lp.techniques; t++) plan[static_cast<size_t>(t)] = std::max(0.0, x[static_cast<size_t>(t)]);
  std::vector<double> net = netoutput(lp, plan);
  // A row short of target x goal (net output + stock below it) that some
  // technique makes: its maker runs more by the shortfall.  Each maker
  // takes the most any of its rows asks, once a round, and adds to `net`
  // what it adds to its rows (which then may round apart from a fresh sum
  // in the last bits: roundnetplan checks the plan from the tables).  Only
  // the rows those makers touch can change, so only they are looked at in
  // the next round; a row left short touches its maker.  Whether a row is
  // short, or already touched, is as good as random: the lists of those
  // grow without a branch.
  const size_t techniques = static_cast<size_t>(lp.techniques);
  std::vector<double> more(techniques, 0.0);
  std::vector<char> asked(techniques, 0);
  std::vector<size_t> moved(techniques);  // the makers asked: moved[0..moving-1]
  size_t moving = 0;
  // The rows to look at, look[0..looking-1], and a slot past them that a
  // row already there may be written to.
  std::vector<int32_t> look(rows + 1);
  for (size_t r = 0; r < rows; r++) look[r] = static_cast<int32_t>(r);
  size_t looking = rows;
  std::vector<char> touched(rows, 0);
  for (int round = 0; round < kMakeUpRounds; round++) {
    size_t shortrows = 0;  // the rows short, over look[0..shortrows-1]
    for (size_t i = 0; i < looking; i++) {
      const size_t r = static_cast<size_t>(look[i]);
      const double left = net[r] + lp.rowbound[r] - lp.rowtarget[r] * goal;
      look[shortrows] = static_cast<int32_t>(r);
      shortrows += static_cast<size_t>(left < 0.0 && makers.technique[r] >= 0);
    }
    for (size_t i = 0; i < shortrows; i++) {
      const size_t r = static_cast<size_t>(look[i]);
      const double left = net[r] + lp.rowbound[r] - lp.rowtarget[r] * goal;
      const size_t t = static_cast<size_t>(makers.technique[r]);
      if (!asked[t]) {
        asked[t] = 1;
        moved[moving++] = t;
      }
      more[t] = std::max(more[t], -left / makers.amount[r]);
    }
    if (moving == 0) break;
    looking = 0;
    for (size_t i = 0; i < moving; i++) {
      const size_t t = moved[i];
      const double m = more[t];
      plan[t] += m;
      for (int32_t e = lp.start[t]; e < lp.start[t + 1]; e++) {
        const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
        net[r] += lp.entry(static_cast<size_t>(e)) * m;
        look[looking] = static_cast<int32_t>(r);
        looking += static_cast<size_t>(touched[r] ^ 1);
        touched[r] = 1;
      }
      more[t] = 0.0;
      asked[t] = 0;
    }
    moving = 0;
    for (size_t i = 0; i < looking; i++) touched[static_cast<size_t>(look[i])] = 0;
  }
  // Then the whole plan scaled, down or up, until the tightest row with a
  // stock that it draws on is used up: scaling by s leaves s x net + stock
  // in each row, which a row it adds to (net >= 0) keeps while its stock
  // is not below 0.
  double scale = std::numeric_limits<double>::infinity();
  for (size_t r = 0; r < rows; r++) {
    const double stock = lp.rowbound[r];
    if (stock > 0.0 && net[r] < 0.0) scale = std::min(scale, stock / -net[r]);
  }
  if (!std::isfinite(scale)) scale = 1.0;
  for (double& v : plan) v *= scale;
  double level = std::numeric_limits<double>::infinity();
  for (size_t r = 0; r < rows; r++) {
    if (lp.rowtarget[r] > 0.0) level = std::min(level, (scale * net[r] + lp.rowbound[r]) / lp.rowtarget[r]);
  }
  if (!std::isfinite(level)) level = 0.0;
  if (roundnetplan(lp, plan, std::max(level, 0.0), intensities)) return true;
  intensities = array1<float>("intensities", 1, lp.techniques);
  for (int64_t t = 1; t <= lp.techniques; t++) intensities[t] = 0.0f;
  return false;
}

double provennetlevel(const planninglp& lp, const array1<float>& intensities) {
  std::vector<boundedsum> left(static_cast<size_t>(lp.rows()));
  for (int64_t r = 0; r < lp.rows(); r++) left[static_cast<size_t>(r)].add(lp.rowbound[static_cast<size_t>(r)]);
  for (int64_t t = 1; t <= lp.techniques; t++) {
    const double x = intensities[t];
    if (x == 0.0) continue;
    const size_t c = static_cast<size_t>(t - 1);
    for (int32_t e = lp.start[c]; e < lp.start[c + 1]; e++) {
      boundedsum& s = left[static_cast<size_t>(lp.row[static_cast<size_t>(e)])];
      // Floats times a float: each product exact in double.
      s.add(lp.value[static_cast<size_t>(e)] * x);
      s.add(-(lp.input[static_cast<size_t>(e)] * x));
    }
  }
  double level = std::numeric_limits<double>::infinity();
  for (int64_t r = 0; r < lp.rows(); r++) {
    const double target = lp.rowtarget[static_cast<size_t>(r)];
    if (!(target > 0.0)) continue;
    level = std::min(level, rounddown(left[static_cast<size_t>(r)].down() / target));
  }
  return std::isfinite(level) ? std::max(level, 0.0) : 0.0;
}

}  // namespace ostrel
