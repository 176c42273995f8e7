#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#include "pdhg/pdhg.h"
#include "common/workerpool.h"

namespace ostrel {

double relativegap(double lower, double upper) {
  if (upper == 0.0 && lower == 0.0) return 0.0;
  if (!std::isfinite(upper) || !(upper > 0.0)) return std::numeric_limits<double>::infinity();
  return std::max(0.0, (upper - lower) / upper);
}

void solvepdhgplan(const planninglp& lp, const pdhgrequest& request, pdhgoptimum& optimum) {
  const auto started = std::chrono::steady_clock::now();
  optimum = pdhgoptimum();
  optimum.upper = std::numeric_limits<double>::infinity();
  optimum.intensities = array1<float>("intensities", 1, lp.techniques);
  for (int64_t t = 1; t <= lp.techniques; t++) optimum.intensities[t] = 0.0f;
  std::vector<float> bestprices(static_cast<size_t>(lp.rows()), 0.0f);
  // The stocks' capacities alone may already prove the best there is (a
  // level of 0), at no prices.  The valuations come from the best bound
  // from prices all the same.
  pricebound capacities;
  capacities.upper = std::numeric_limits<double>::infinity();
  if (!lp.net) capacities = boundfromcapacities(lp);
  pricebound best;
  best.upper = std::numeric_limits<double>::infinity();

  std::vector<float> prices(static_cast<size_t>(lp.rows())), ownprices;
  bool loweredwon = false;
  array1<float> plan;
  const mainmakers makers = findmainmakers(lp);
  const std::vector<int32_t> mainoutput = lp.net ? findmainoutputs(lp) : std::vector<int32_t>();
  const std::vector<double> most = lp.net ? std::vector<double>() : mostoftechniques(lp);
  const netboundterms netterms = lp.net ? findnetboundterms(lp) : netboundterms();
  double checkseconds = 0.0;
  // The threads, chosen once for the products and the checks.  The bound
  // and the repair of a check are independent: with threads to spare, the
  // bound is formed on a thread of its own meanwhile.
  pdhgsettings limits = request.limits;
  if (limits.threads <= 0) {
    limits.threads = defaultthreads(lp.start[static_cast<size_t>(lp.techniques)]);
  }
  const int threads = limits.threads;
  auto check = [&](const leveliterate& it) {
    const auto checkstarted = std::chrono::steady_clock::now();
    auto bound = [&]() {
      // The duals, scaled so that the targets weigh 1 (the bound does not
      // depend on their scale, but floats keep their precision near 1).
      double weight = 0.0;
      for (int64_t r = 0; r < lp.rows(); r++) weight += lp.target(r) * it.y[static_cast<size_t>(r)];
      if (!(weight > 0.0)) return;
      for (int64_t r = 0; r < lp.rows(); r++) {
        prices[static_cast<size_t>(r)] = static_cast<float>(it.y[static_cast<size_t>(r)] / weight);
      }
      auto keep = [&](const pricebound& b) {
        if (!(b.upper < best.upper)) return false;
        best = b;
        bestprices = prices;
        return true;
      };
      if (!lp.net) {
        keep(boundfromprices(lp, prices, most));
        return;
      }
      // Under the net balance the prices are first lowered so that fewer
      // techniques profit: tighter near the optimum, looser (even nothing)
      // far from it.  So the iterate's own prices are tried as well until
      // the lowered ones have given the best bound once.
      if (!loweredwon) ownprices = prices;
      repairnetprices(lp, mainoutput, prices);
      if (keep(boundfromnetprices(lp, prices, netterms))) loweredwon = true;
      if (!loweredwon) {
        prices.swap(ownprices);
        keep(boundfromnetprices(lp, prices, netterms));
      }
    };
    std::jthread boundthread;  // joined on the way out, whatever is thrown
    std::exception_ptr boundfailure;  // what the bound threw, thrown again here
    if (threads > 1) {
      try {
        boundthread = std::jthread([&]() {
          try {
            bound();
          } catch (...) {
            boundfailure = std::current_exception();
          }
        });
      } catch (const std::system_error&) {
      }
    }
    if (!boundthread.joinable()) bound();
    const double goal = std::max(0.0, it.level);
    if (lp.net ? repairnetplan(lp, makers, it.x, goal, plan)
               : repairplan(lp, makers, it.x, goal, plan)) {
      const double level = lp.net ? provennetlevel(lp, plan) : provenlevel(lp, plan);
      if (level > optimum.lower) {
        optimum.lower = level;
        optimum.intensities = plan;
      }
    }
    if (boundthread.joinable()) boundthread.join();
    if (boundfailure) std::rethrow_exception(boundfailure);
    const double upper = std::min(best.upper, capacities.upper);
    checkseconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - checkstarted).count();
    if (request.progress) {
      pdhgprogress p;
      p.checkseconds = checkseconds;
      p.iterations = it.iterations;
      p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      p.lower = optimum.lower;
      p.upper = upper;
      p.level = it.level;
      p.primalresidual = it.primalresidual;
      p.dualresidual = it.dualresidual;
      p.objectivegap = it.objectivegap;
      request.progress(p);
    }
    return relativegap(optimum.lower, upper) <= request.gap;
  };
  if (relativegap(0.0, capacities.upper) > request.gap) {
    optimum.stats = runpdhg(lp.net ? netlevelprogram(lp) : stocklevelprogram(lp), limits, check);
  }

  optimum.upper = std::min(best.upper, capacities.upper);
  optimum.gap = relativegap(optimum.lower, optimum.upper);
  optimum.reached = optimum.gap <= request.gap;
  optimum.valuations = array1<float>("valuations", 0, lp.products - 1);
  for (int64_t j = 0; j < lp.products; j++) optimum.valuations[j] = 0.0f;
  if (std::isfinite(best.upper) && best.weight > 0.0) {
    const double factor = 1.0 / best.weight;
    for (int64_t r = lp.net ? 0 : lp.targetrows; r < lp.rows(); r++) {
      const float p = bestprices[static_cast<size_t>(r)];
      optimum.valuations[lp.rowproduct[static_cast<size_t>(r)]] =
          p > 0.0f ? static_cast<float>(static_cast<double>(p) * factor) : 0.0f;
    }
  }
}

}  // namespace ostrel
