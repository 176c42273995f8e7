#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "common/memorylimit.h"
#include "pdhg/levelprogram.h"
#include "common/workerpool.h"
#include "pdhg/sparselines.h"

namespace ostrel {

namespace {

// The rescaled constraint matrix K = D_r [A | -t] D_c, held both ways: by
// columns for K^T y and by rows for K z, so that each product gathers and
// never scatters.  The entries are floats (each product then reads 8 bytes
// an entry), the sums double.
struct scaledmatrix {
  int64_t n = 0;  // columns, L last
  int64_t m = 0;  // rows
  sparselines cols, rows;
  std::vector<double> rowscale;  // D_r
  // Rows are held in the order of the columns that reach them, so that a
  // product over neighbouring columns reads neighbouring rows:
  // row i here is the program's row rowof[i].
  std::vector<int32_t> rowof;
  std::vector<double> colscale;  // D_c

  // The products' parts, each a range of rows or of columns with about
  // the same number of entries: part p is parts[p] .. parts[p+1]-1.
  std::vector<int64_t> rowparts, colparts;
  // When set, that product runs on the packed lines (and rows or cols
  // holds no entries).
  bool rowspacked = false, colspacked = false;
  packedlines packedrows, packedcols;
  workerpool* pool = nullptr;

  // out = K z
  void times(const std::vector<double>& z, std::vector<double>& out) const {
    if (rowspacked) {
      multiplypacked(packedrows, z, out, *pool);
    } else {
      multiplylines(rows, rowparts, z, out, *pool);
    }
  }
  // out = K^T y
  void transposetimes(const std::vector<double>& y, std::vector<double>& out) const {
    if (colspacked) {
      multiplypacked(packedcols, y, out, *pool);
    } else {
      multiplylines(cols, colparts, y, out, *pool);
    }
  }
};

// Multiplies the scales of rows and columns by 1 / sqrt of `norm` of
// their scaled entries' absolute values (max or sum).  `value` holds the
// entries as given, by columns, so that every round scales exact values.
template <typename Norm>
void rescale(scaledmatrix& k, const std::vector<double>& value, Norm norm) {
  std::vector<double> rownorm(k.m, 0.0), colnorm(k.n, 0.0);
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.cols.start[j]; e < k.cols.start[j + 1]; e++) {
      const double a = std::fabs(value[e]) * k.rowscale[k.cols.index[e]] * k.colscale[j];
      rownorm[k.cols.index[e]] = norm(rownorm[k.cols.index[e]], a);
      colnorm[j] = norm(colnorm[j], a);
    }
  }
  for (int64_t j = 0; j < k.n; j++) k.colscale[j] *= colnorm[j] > 0.0 ? 1.0 / std::sqrt(colnorm[j]) : 1.0;
  for (int64_t i = 0; i < k.m; i++) k.rowscale[i] *= rownorm[i] > 0.0 ? 1.0 / std::sqrt(rownorm[i]) : 1.0;
}

constexpr int kRuizRounds = 10;
// Rows from which the layout of the rows matters: a vector of them in
// double fills a core's 2 MiB cache.
constexpr int64_t kLayoutRows = int64_t{1} << 18;

scaledmatrix buildscaled(const levelprogram& p) {
  scaledmatrix k;
  k.n = p.columns + 1;
  k.m = p.rows();
  int64_t levelentries = 0;
  for (float t : p.levelcoefficient) levelentries += t != 0.0f;
  const int64_t entries = p.start[p.columns] + levelentries;
  checkallocation("the scaled matrix", entries, 2 * (sizeof(float) + sizeof(int32_t)) + sizeof(double));
  k.cols.start.assign(p.start.begin(), p.start.end());
  k.cols.index.assign(p.row.begin(), p.row.end());
  std::vector<double> value(p.value.begin(), p.value.end());
  for (int64_t i = 0; i < k.m; i++) {
    if (p.levelcoefficient[i] == 0.0f) continue;
    k.cols.index.push_back(static_cast<int32_t>(i));
    value.push_back(-static_cast<double>(p.levelcoefficient[i]));
  }
  k.cols.start.push_back(entries);
  k.rowscale.assign(k.m, 1.0);
  k.colscale.assign(k.n, 1.0);
  for (int r = 0; r < kRuizRounds; r++) {
    rescale(k, value, [](double acc, double a) { return std::max(acc, a); });
  }
  rescale(k, value, [](double acc, double a) { return acc + a; });
  k.cols.value.resize(entries);
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.cols.start[j]; e < k.cols.start[j + 1]; e++) {
      k.cols.value[e] = static_cast<float>(value[e] * k.rowscale[k.cols.index[e]] * k.colscale[j]);
    }
  }
  value = std::vector<double>();

  // The rows renumbered by a column that reaches them (a row that none
  // reaches last), ties in the program's order: a counting sort.  Once the
  // vectors outgrow a core's cache, by the middle one of a row's columns
  // (the lower of two): a row most of whose columns lie together (a
  // product's uses within its region) then lands among them, whatever its
  // few distant ones (its uses in other regions); by the first column it
  // went to the earliest region that uses it.  Below that size, by the
  // first column, as before: the products' sums keep their order either
  // way, but the sums over the rows (steps, residuals) follow the
  // numbering, and their rounding moves the path, which the layout would
  // change there for nothing.
  std::vector<int64_t> key(k.m, k.n);
  if (k.m < kLayoutRows) {
    for (int64_t j = k.n - 1; j >= 0; j--) {
      for (int64_t e = k.cols.start[j]; e < k.cols.start[j + 1]; e++) key[k.cols.index[e]] = j;
    }
  } else {
    std::vector<int64_t> at(k.m + 1, 0);
    for (int32_t r : k.cols.index) at[r + 1]++;
    for (int64_t i = 0; i < k.m; i++) at[i + 1] += at[i];
    std::vector<int64_t> fill(at.begin(), at.end() - 1);
    std::vector<int32_t> columns(k.cols.index.size());
    for (int64_t j = 0; j < k.n; j++) {
      for (int64_t e = k.cols.start[j]; e < k.cols.start[j + 1]; e++) {
        columns[fill[k.cols.index[e]]++] = static_cast<int32_t>(j);
      }
    }
    for (int64_t i = 0; i < k.m; i++) {
      if (at[i + 1] > at[i]) key[i] = columns[at[i] + (at[i + 1] - at[i] - 1) / 2];
    }
  }
  std::vector<int64_t> bucket(k.n + 2, 0);
  for (int64_t i = 0; i < k.m; i++) bucket[key[i] + 1]++;
  for (int64_t j = 0; j <= k.n; j++) bucket[j + 1] += bucket[j];
  k.rowof.resize(k.m);
  std::vector<int32_t> position(k.m);
  for (int64_t i = 0; i < k.m; i++) {
    const int64_t at = bucket[key[i]]++;
    k.rowof[at] = static_cast<int32_t>(i);
    position[i] = static_cast<int32_t>(at);
  }
  key = std::vector<int64_t>();
  for (int32_t& r : k.cols.index) r = position[r];
  std::vector<double> scale(k.m);
  for (int64_t i = 0; i < k.m; i++) scale[i] = k.rowscale[k.rowof[i]];
  k.rowscale.swap(scale);

  // The rows, by counting sort of the columns' entries.
  k.rows.start.assign(k.m + 1, 0);
  for (int32_t i : k.cols.index) k.rows.start[i + 1]++;
  for (int64_t i = 0; i < k.m; i++) k.rows.start[i + 1] += k.rows.start[i];
  k.rows.index.resize(entries);
  k.rows.value.resize(entries);
  std::vector<int64_t> next(k.rows.start.begin(), k.rows.start.end() - 1);
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.cols.start[j]; e < k.cols.start[j + 1]; e++) {
      const int64_t at = next[k.cols.index[e]]++;
      k.rows.index[at] = static_cast<int32_t>(j);
      k.rows.value[at] = k.cols.value[e];
    }
  }
  return k;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); i++) s += a[i] * b[i];
  return s;
}

double distancesquared(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); i++) s += (a[i] - b[i]) * (a[i] - b[i]);
  return s;
}

// A primal-dual point with its two products, in the scaled program.
struct point {
  std::vector<double> z, y, kz, kty;
  void resize(int64_t n, int64_t m) {
    z.assign(n, 0.0);
    kty.assign(n, 0.0);
    y.assign(m, 0.0);
    kz.assign(m, 0.0);
  }
};

// How far a point is from optimal, in the scaled program: the norms of its
// primal and dual infeasibility and the difference of its objectives.
struct kktparts {
  double primal, dual, gap;
  double error(double omega) const {
    return std::sqrt(omega * omega * primal * primal + dual * dual / (omega * omega) + gap * gap);
  }
};

// The scaled program: minimise c.z subject to K z >= q, z >= 0.  Only L's
// column has a cost.
struct scaledprogram {
  scaledmatrix k;
  std::vector<double> q;
  double c = 0.0;  // L's cost

  kktparts kkt(const point& p) const {
    double primal = 0.0;
    for (int64_t i = 0; i < k.m; i++) {
      const double v = std::max(0.0, q[i] - p.kz[i]);
      primal += v * v;
    }
    double dual = 0.0;
    for (int64_t j = 0; j < k.n; j++) {
      const double v = std::max(0.0, p.kty[j] - (j == k.n - 1 ? c : 0.0));
      dual += v * v;
    }
    return {std::sqrt(primal), std::sqrt(dual), c * p.z[k.n - 1] - dot(q, p.y)};
  }
};

// Restarts: to the candidate once its KKT error has fallen to 0.2 of the
// error at the last restart; or to 0.8 and risen since the last test; or
// once the iterations since the last restart are 0.36 of all.  At each, the
// primal weight moves halfway, in logarithm, to the ratio of how far the
// dual and the primal moved since the last restart.
//
// When the primal's optimal set is large (under the net balance most
// techniques are free once the level is reached), the primal drifts along
// it while the dual settles: that ratio then falls restart after restart,
// the dual's steps shrink with it, and the iterate stalls at a small
// primal infeasibility that only the dual could remove.  So once the ratio
// falls below 1/100 of the point's own ratio |y| / |z|, the primal's move
// is measured by what it changes, |K dz|, which drift along the optimal
// set leaves small; and the ratio is kept within 10^4 of |y| / |z| either
// way.
constexpr double kSufficientDecay = 0.2;
constexpr double kNecessaryDecay = 0.8;
constexpr double kArtificialShare = 0.36;
constexpr double kWeightSmoothing = 0.5;
constexpr double kDriftRatio = 1e-2;
constexpr double kWeightRange = 1e4;

// The primal half of a step: next.z from cur, and the squared length of
// the move.  With `add`, the sum of iterates takes cur.z at `weight` in
// the same pass.
template <bool add>
double primalstep(const point& cur, point& next, double tau, double c, std::vector<double>& sum,
                  double weight) {
  const int64_t n = static_cast<int64_t>(cur.z.size());
  const double* z = cur.z.data();
  const double* kty = cur.kty.data();
  double* out = next.z.data();
  double* s = sum.data();
  double moved = 0.0;
  for (int64_t j = 0; j < n; j++) {
    const double cost = j == n - 1 ? c : 0.0;
    const double v = std::max(0.0, z[j] - tau * (cost - kty[j]));
    out[j] = v;
    moved += (v - z[j]) * (v - z[j]);
    if (add) s[j] += weight * z[j];
  }
  return moved;
}

// The dual half: next.y from cur and next.kz; the squared length of the
// move and the interaction dy.(K dz).  With `add`, as primalstep.
template <bool add>
std::pair<double, double> dualstep(const point& cur, point& next, double sigma,
                                   const std::vector<double>& q, std::vector<double>& sum,
                                   double weight) {
  const int64_t m = static_cast<int64_t>(cur.y.size());
  const double* y = cur.y.data();
  const double* kz = cur.kz.data();
  const double* nkz = next.kz.data();
  const double* qq = q.data();
  double* out = next.y.data();
  double* s = sum.data();
  double moved = 0.0, interaction = 0.0;
  for (int64_t i = 0; i < m; i++) {
    const double v = std::max(0.0, y[i] + sigma * (qq[i] - 2.0 * nkz[i] + kz[i]));
    out[i] = v;
    const double dy = v - y[i];
    moved += dy * dy;
    interaction += dy * (nkz[i] - kz[i]);
    if (add) s[i] += weight * y[i];
  }
  return {moved, interaction};
}

}  // namespace

pdhgstats runpdhg(const levelprogram& program, const pdhgsettings& settings,
                  const std::function<bool(const leveliterate&)>& check) {
  const auto started = std::chrono::steady_clock::now();
  auto elapsed = [&]() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  pdhgstats stats;
  scaledprogram sp;
  sp.k = buildscaled(program);
  workerpool pool(settings.threads > 0 ? settings.threads : defaultthreads(program.start.back()));
  sp.k.pool = &pool;
  sp.k.rowparts = splitbyentries(sp.k.rows.start, pool.parts());
  sp.k.colparts = splitbyentries(sp.k.cols.start, pool.parts());
  double largest = 0.0;
  for (float v : sp.k.cols.value) largest = std::max(largest, std::fabs(static_cast<double>(v)));
  // Each way packed where that pays (K z reads z, K^T y reads y), the
  // lines as built freed once packed.
  if (settings.packed && packingpays(static_cast<size_t>(sp.k.n))) {
    sp.k.packedrows = packlines(sp.k.rows, sp.k.rowparts);
    sp.k.rows = sparselines();
    sp.k.rowspacked = true;
  }
  if (settings.packed && packingpays(static_cast<size_t>(sp.k.m))) {
    sp.k.packedcols = packlines(sp.k.cols, sp.k.colparts);
    sp.k.cols = sparselines();
    sp.k.colspacked = true;
  }
  const scaledmatrix& k = sp.k;
  const int64_t n = k.n, m = k.m;
  sp.q.resize(m);
  for (int64_t i = 0; i < m; i++) sp.q[i] = -program.bound[k.rowof[i]] * k.rowscale[i];
  // The bounds and the objective scaled towards norm 1: the primal solution
  // scales with the first factor, the dual with the second.
  const double boundscale = std::sqrt(dot(sp.q, sp.q)) + 1.0;
  const double objectivescale = k.colscale[n - 1] + 1.0;
  for (double& v : sp.q) v /= boundscale;
  sp.c = -k.colscale[n - 1] / objectivescale;

  double eta = largest > 0.0 ? 1.0 / largest : 1.0;
  const double cnorm = std::fabs(sp.c), qnorm = std::sqrt(dot(sp.q, sp.q));
  double omega = cnorm > 1e-10 && qnorm > 1e-10 ? cnorm / qnorm : 1.0;

  point cur, next, average;
  cur.resize(n, m);
  next.resize(n, m);
  average.resize(n, m);
  // The weighted sums of the accepted iterates since the last restart;
  // the newest iterate's weight is added on the next step's pass over it.
  std::vector<double> sumz(n, 0.0), sumy(m, 0.0);
  double weights = 0.0, pending = 0.0;
  std::vector<double> lastz = cur.z, lasty = cur.y, lastkz = cur.kz;
  double lastkkt = sp.kkt(cur).error(omega);
  double previouscandidate = std::numeric_limits<double>::infinity();
  int64_t sincerestart = 0;

  std::vector<double> x(program.columns), y(m);
  const double qsize = 1.0 + qnorm, csize = 1.0 + cnorm;
  // The candidate in the program's units, to the caller's check.
  auto handover = [&](const point& p, const kktparts& parts) {
    for (int64_t j = 0; j < program.columns; j++) x[j] = p.z[j] * k.colscale[j] * boundscale;
    for (int64_t i = 0; i < m; i++) y[k.rowof[i]] = p.y[i] * k.rowscale[i] * objectivescale;
    stats.checks++;
    const double primalobjective = sp.c * p.z[n - 1];
    const double dualobjective = primalobjective - parts.gap;
    leveliterate it{x, p.z[n - 1] * k.colscale[n - 1] * boundscale, y};
    it.iterations = stats.iterations;
    it.primalresidual = parts.primal / qsize;
    it.dualresidual = parts.dual / csize;
    it.objectivegap = std::fabs(parts.gap) / (1.0 + std::fabs(primalobjective) + std::fabs(dualobjective));
    return check(it);
  };
  auto flush = [&]() {
    if (pending == 0.0) return;
    for (int64_t j = 0; j < n; j++) sumz[j] += pending * cur.z[j];
    for (int64_t i = 0; i < m; i++) sumy[i] += pending * cur.y[i];
    weights += pending;
    pending = 0.0;
  };
  auto formaverage = [&]() {
    flush();
    if (weights == 0.0) {
      average = cur;
      return;
    }
    const double f = 1.0 / weights;
    for (int64_t j = 0; j < n; j++) average.z[j] = sumz[j] * f;
    for (int64_t i = 0; i < m; i++) average.y[i] = sumy[i] * f;
    k.times(average.z, average.kz);
    k.transposetimes(average.y, average.kty);
  };

  for (;;) {
    // One accepted step, trying smaller steps while the last one was too long.
    bool limit = false;
    for (;;) {
      if (stats.iterations >= settings.maxiterations) {
        limit = true;
        break;
      }
      stats.iterations++;
      const double tau = eta / omega, sigma = eta * omega;
      const bool add = pending != 0.0;
      const double zmoved = add ? primalstep<true>(cur, next, tau, sp.c, sumz, pending)
                                : primalstep<false>(cur, next, tau, sp.c, sumz, 0.0);
      k.times(next.z, next.kz);
      const auto [ymoved, cross] = add ? dualstep<true>(cur, next, sigma, sp.q, sumy, pending)
                                     : dualstep<false>(cur, next, sigma, sp.q, sumy, 0.0);
      if (add) {
        weights += pending;
        pending = 0.0;
      }
      const double movement = omega * zmoved + ymoved / omega;
      const double interaction = 2.0 * std::fabs(cross);
      const double etamax =
          interaction > 0.0 ? movement / interaction : std::numeric_limits<double>::infinity();
      const double count = static_cast<double>(stats.iterations + 1);
      const double etanext = std::min((1.0 - std::pow(count, -0.3)) * etamax,
                                      (1.0 + std::pow(count, -0.6)) * eta);
      const bool accepted = eta <= etamax;
      if (accepted) {
        k.transposetimes(next.y, next.kty);
        pending = eta;
        std::swap(cur, next);
      }
      eta = etanext;
      if (accepted) break;
    }
    sincerestart++;
    const bool timeup = settings.maxseconds > 0.0 && sincerestart % settings.checkevery == 0 &&
                        elapsed() >= settings.maxseconds;
    if (!limit && !timeup && sincerestart % settings.checkevery != 0) continue;

    // The candidate: the average or the current iterate, the one with the
    // lower KKT error.
    formaverage();
    const kktparts partsaverage = sp.kkt(average), partscurrent = sp.kkt(cur);
    const double kktaverage = partsaverage.error(omega), kktcurrent = partscurrent.error(omega);
    const bool useaverage = kktaverage < kktcurrent;
    const point& candidate = useaverage ? average : cur;
    const double kktcandidate = std::min(kktaverage, kktcurrent);
    if (handover(candidate, useaverage ? partsaverage : partscurrent)) {
      stats.stoppedbycheck = true;
      break;
    }
    if (limit || timeup) {
      stats.stoppedbytime = timeup;
      break;
    }
    const bool restart =
        kktcandidate <= kSufficientDecay * lastkkt ||
        (kktcandidate <= kNecessaryDecay * lastkkt && kktcandidate > previouscandidate) ||
        static_cast<double>(sincerestart) >= kArtificialShare * static_cast<double>(stats.iterations);
    previouscandidate = kktcandidate;
    if (!restart) continue;
    stats.restarts++;
    if (useaverage) std::swap(cur, average);
    const double dz = std::sqrt(distancesquared(cur.z, lastz));
    const double dy = std::sqrt(distancesquared(cur.y, lasty));
    if (dz > 1e-10 && dy > 1e-10) {
      double ratio = dy / dz;
      const double zsize = std::sqrt(dot(cur.z, cur.z)), ysize = std::sqrt(dot(cur.y, cur.y));
      if (zsize > 1e-10 && ysize > 1e-10) {
        const double own = ysize / zsize;
        if (ratio < kDriftRatio * own) {
          const double kdz = std::sqrt(distancesquared(cur.kz, lastkz));
          if (kdz > 1e-10) ratio = dy / kdz;
        }
        ratio = std::clamp(ratio, own / kWeightRange, own * kWeightRange);
      }
      omega = std::exp(kWeightSmoothing * std::log(ratio) +
                       (1.0 - kWeightSmoothing) * std::log(omega));
    }
    lastz = cur.z;
    lasty = cur.y;
    lastkz = cur.kz;
    lastkkt = sp.kkt(cur).error(omega);
    previouscandidate = std::numeric_limits<double>::infinity();
    sincerestart = 0;
    weights = 0.0;
    std::fill(sumz.begin(), sumz.end(), 0.0);
    std::fill(sumy.begin(), sumy.end(), 0.0);
  }
  stats.seconds = elapsed();
  return stats;
}

}  // namespace ostrel
