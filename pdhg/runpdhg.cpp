#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "common/memorylimit.h"
#include "pdhg/levelprogram.h"

namespace ostrel {

namespace {

// The rescaled constraint matrix K = D_r [A | -t] D_c, held both ways: by
// columns for K^T y and by rows for K z, so that each product gathers and
// never scatters.
struct scaledmatrix {
  int64_t n = 0;  // columns, L last
  int64_t m = 0;  // rows
  std::vector<int64_t> colstart;
  std::vector<int32_t> colrow;
  std::vector<double> colvalue;
  std::vector<int64_t> rowstart;
  std::vector<int32_t> rowcol;
  std::vector<double> rowvalue;
  std::vector<double> rowscale;  // D_r
  std::vector<double> colscale;  // D_c

  // out = K z
  void times(const std::vector<double>& z, std::vector<double>& out) const {
    for (int64_t i = 0; i < m; i++) {
      double s = 0.0;
      for (int64_t e = rowstart[i]; e < rowstart[i + 1]; e++) s += rowvalue[e] * z[rowcol[e]];
      out[i] = s;
    }
  }
  // out = K^T y
  void transposetimes(const std::vector<double>& y, std::vector<double>& out) const {
    for (int64_t j = 0; j < n; j++) {
      double s = 0.0;
      for (int64_t e = colstart[j]; e < colstart[j + 1]; e++) s += colvalue[e] * y[colrow[e]];
      out[j] = s;
    }
  }
};

// Scales rows and columns by 1 / sqrt of `norm` of their entries' absolute
// values (max or sum), accumulating the factors.
template <typename Norm>
void rescale(scaledmatrix& k, Norm norm) {
  std::vector<double> rownorm(k.m, 0.0), colnorm(k.n, 0.0);
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.colstart[j]; e < k.colstart[j + 1]; e++) {
      const double a = std::fabs(k.colvalue[e]);
      rownorm[k.colrow[e]] = norm(rownorm[k.colrow[e]], a);
      colnorm[j] = norm(colnorm[j], a);
    }
  }
  for (auto* v : {&rownorm, &colnorm}) {
    for (double& x : *v) x = x > 0.0 ? 1.0 / std::sqrt(x) : 1.0;
  }
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.colstart[j]; e < k.colstart[j + 1]; e++) {
      k.colvalue[e] *= rownorm[k.colrow[e]] * colnorm[j];
    }
    k.colscale[j] *= colnorm[j];
  }
  for (int64_t i = 0; i < k.m; i++) k.rowscale[i] *= rownorm[i];
}

constexpr int kRuizRounds = 10;

scaledmatrix buildscaled(const levelprogram& p) {
  scaledmatrix k;
  k.n = p.columns + 1;
  k.m = p.rows();
  int64_t levelentries = 0;
  for (float t : p.levelcoefficient) levelentries += t != 0.0f;
  const int64_t entries = p.start[p.columns] + levelentries;
  checkallocation("the scaled matrix", entries, 2 * (sizeof(double) + sizeof(int32_t)));
  k.colstart.assign(p.start.begin(), p.start.end());
  k.colrow.assign(p.row.begin(), p.row.end());
  k.colvalue.assign(p.value.begin(), p.value.end());
  for (int64_t i = 0; i < k.m; i++) {
    if (p.levelcoefficient[i] == 0.0f) continue;
    k.colrow.push_back(static_cast<int32_t>(i));
    k.colvalue.push_back(-static_cast<double>(p.levelcoefficient[i]));
  }
  k.colstart.push_back(entries);
  k.rowscale.assign(k.m, 1.0);
  k.colscale.assign(k.n, 1.0);
  for (int r = 0; r < kRuizRounds; r++) {
    rescale(k, [](double acc, double a) { return std::max(acc, a); });
  }
  rescale(k, [](double acc, double a) { return acc + a; });

  // The rows, by counting sort of the columns' entries.
  k.rowstart.assign(k.m + 1, 0);
  for (int32_t i : k.colrow) k.rowstart[i + 1]++;
  for (int64_t i = 0; i < k.m; i++) k.rowstart[i + 1] += k.rowstart[i];
  k.rowcol.resize(entries);
  k.rowvalue.resize(entries);
  std::vector<int64_t> next(k.rowstart.begin(), k.rowstart.end() - 1);
  for (int64_t j = 0; j < k.n; j++) {
    for (int64_t e = k.colstart[j]; e < k.colstart[j + 1]; e++) {
      const int64_t at = next[k.colrow[e]]++;
      k.rowcol[at] = static_cast<int32_t>(j);
      k.rowvalue[at] = k.colvalue[e];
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

// The scaled program: minimise c.z subject to K z >= q, z >= 0.
struct scaledprogram {
  scaledmatrix k;
  std::vector<double> c, q;

  // The KKT error of `p` under primal weight `omega`: primal and dual
  // infeasibility and the gap of the objectives, in one norm.
  double kkterror(const point& p, double omega) const {
    double primal = 0.0;
    for (int64_t i = 0; i < k.m; i++) {
      const double v = std::max(0.0, q[i] - p.kz[i]);
      primal += v * v;
    }
    double dual = 0.0;
    for (int64_t j = 0; j < k.n; j++) {
      const double v = std::max(0.0, p.kty[j] - c[j]);
      dual += v * v;
    }
    const double gap = dot(c, p.z) - dot(q, p.y);
    return std::sqrt(omega * omega * primal + dual / (omega * omega) + gap * gap);
  }
};

// Restarts: to the candidate once its KKT error has fallen to 0.2 of the
// error at the last restart; or to 0.8 and risen since the last test; or
// once the iterations since the last restart are 0.36 of all.  At each, the
// primal weight moves halfway, in logarithm, to the ratio of how far the
// dual and the primal moved since the last restart.
constexpr double kSufficientDecay = 0.2;
constexpr double kNecessaryDecay = 0.8;
constexpr double kArtificialShare = 0.36;
constexpr double kWeightSmoothing = 0.5;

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
  const scaledmatrix& k = sp.k;
  const int64_t n = k.n, m = k.m;
  sp.c.assign(n, 0.0);
  sp.c[n - 1] = -k.colscale[n - 1];
  sp.q.resize(m);
  for (int64_t i = 0; i < m; i++) sp.q[i] = -program.bound[i] * k.rowscale[i];
  // The bounds and the objective scaled towards norm 1: the primal solution
  // scales with the first factor, the dual with the second.
  const double boundscale = std::sqrt(dot(sp.q, sp.q)) + 1.0;
  const double objectivescale = std::sqrt(dot(sp.c, sp.c)) + 1.0;
  for (double& v : sp.q) v /= boundscale;
  for (double& v : sp.c) v /= objectivescale;

  double largest = 0.0;
  for (double v : k.colvalue) largest = std::max(largest, std::fabs(v));
  double eta = largest > 0.0 ? 1.0 / largest : 1.0;
  const double cnorm = std::sqrt(dot(sp.c, sp.c)), qnorm = std::sqrt(dot(sp.q, sp.q));
  double omega = cnorm > 1e-10 && qnorm > 1e-10 ? cnorm / qnorm : 1.0;

  point cur, next, sum, last;
  cur.resize(n, m);
  next.resize(n, m);
  sum.resize(n, m);
  double weights = 0.0;
  last = cur;
  double lastkkt = sp.kkterror(cur, omega);
  double previouscandidate = std::numeric_limits<double>::infinity();
  int64_t sincerestart = 0;

  point average;
  average.resize(n, m);
  std::vector<double> x(program.columns), y(m);
  // The candidate in the program's units, to the caller's check.
  auto handover = [&](const point& p) {
    for (int64_t j = 0; j < program.columns; j++) x[j] = p.z[j] * k.colscale[j] * boundscale;
    for (int64_t i = 0; i < m; i++) y[i] = p.y[i] * k.rowscale[i] * objectivescale;
    stats.checks++;
    return check(leveliterate{x, p.z[n - 1] * k.colscale[n - 1] * boundscale, y});
  };
  auto formaverage = [&]() {
    if (weights == 0.0) {
      average = cur;
      return;
    }
    const double f = 1.0 / weights;
    for (int64_t j = 0; j < n; j++) {
      average.z[j] = sum.z[j] * f;
      average.kty[j] = sum.kty[j] * f;
    }
    for (int64_t i = 0; i < m; i++) {
      average.y[i] = sum.y[i] * f;
      average.kz[i] = sum.kz[i] * f;
    }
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
      // Each step's squared length summed as it is made, in the order
      // distancesquared sums it.
      double zmoved = 0.0, ymoved = 0.0;
      for (int64_t j = 0; j < n; j++) {
        next.z[j] = std::max(0.0, cur.z[j] - tau * (sp.c[j] - cur.kty[j]));
        zmoved += (next.z[j] - cur.z[j]) * (next.z[j] - cur.z[j]);
      }
      k.times(next.z, next.kz);
      for (int64_t i = 0; i < m; i++) {
        next.y[i] = std::max(0.0, cur.y[i] + sigma * (sp.q[i] - 2.0 * next.kz[i] + cur.kz[i]));
        ymoved += (next.y[i] - cur.y[i]) * (next.y[i] - cur.y[i]);
      }
      k.transposetimes(next.y, next.kty);
      double movement = omega * zmoved + ymoved / omega;
      double interaction = 0.0;
      for (int64_t j = 0; j < n; j++) interaction += (next.z[j] - cur.z[j]) * (next.kty[j] - cur.kty[j]);
      interaction = 2.0 * std::fabs(interaction);
      const double etamax =
          interaction > 0.0 ? movement / interaction : std::numeric_limits<double>::infinity();
      const double count = static_cast<double>(stats.iterations + 1);
      const double etanext = std::min((1.0 - std::pow(count, -0.3)) * etamax,
                                      (1.0 + std::pow(count, -0.6)) * eta);
      const bool accepted = eta <= etamax;
      if (accepted) {
        for (int64_t j = 0; j < n; j++) {
          sum.z[j] += eta * next.z[j];
          sum.kty[j] += eta * next.kty[j];
        }
        for (int64_t i = 0; i < m; i++) {
          sum.y[i] += eta * next.y[i];
          sum.kz[i] += eta * next.kz[i];
        }
        weights += eta;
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
    const double kktaverage = sp.kkterror(average, omega);
    const double kktcurrent = sp.kkterror(cur, omega);
    const point& candidate = kktaverage < kktcurrent ? average : cur;
    const double kktcandidate = std::min(kktaverage, kktcurrent);
    if (handover(candidate)) {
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
    if (&candidate != &cur) cur = candidate;
    const double dz = std::sqrt(distancesquared(cur.z, last.z));
    const double dy = std::sqrt(distancesquared(cur.y, last.y));
    if (dz > 1e-10 && dy > 1e-10) {
      omega = std::exp(kWeightSmoothing * std::log(dy / dz) +
                       (1.0 - kWeightSmoothing) * std::log(omega));
    }
    last = cur;
    lastkkt = sp.kkterror(cur, omega);
    previouscandidate = std::numeric_limits<double>::infinity();
    sincerestart = 0;
    weights = 0.0;
    for (auto* v : {&sum.z, &sum.y, &sum.kz, &sum.kty}) std::fill(v->begin(), v->end(), 0.0);
  }
  stats.seconds = elapsed();
  return stats;
}

}  // namespace ostrel
