// ostrel_pdhgscale: the first-order optimiser on a generated multi-regional
// economy too large for the tables' 30 MiB limit, built in memory.
//
//   ostrel_pdhgscale [--trace] [--seconds=S] [--iterations=N] [--threads=N]
//                    (REGIONS SECTORS | --tables=DIR [--net]) [GAP [LPFILE]]
//
// Each region has SECTORS products, each made by one technique of its own
// from 8 products of its own region, 4 of others and the region's labour
// and capital (two stocks no technique makes); every made product has a
// target and a stock, the stocks a reference plan uses times a slack.  The
// same arguments always give the same model.  Prints the products,
// techniques and entries, then the run's iterations, restarts, proven
// bounds, gap, and wall and CPU seconds (the solve alone); with LPFILE also writes the
// program in CPLEX LP format for clp.  With --tables, the model is read
// from the long tables in DIR instead (--net: under the net balance); with
// --trace, every check prints the certified bounds and the iterate's own
// residuals to standard error.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "longtables/longtables.h"
#include "pdhg/pdhg.h"
#include "setup/planningproblem.h"
#include "simplex/planninglp.h"

namespace {

struct lcg {
  uint64_t state;
  uint32_t next() {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(state >> 33);
  }
  double uniform() { return static_cast<double>(next()) / 2147483648.0; }
};

// The model as the solver's form: product (r, s) is r * (S + 2) + s; labour
// and capital of region r are r * (S + 2) + S and + S + 1.
ostrel::planninglp generate(int64_t regions, int64_t sectors) {
  lcg random{0x9E3779B97F4A7C15u + static_cast<uint64_t>(regions * 1000 + sectors)};
  const int64_t width = sectors + 2;
  const int64_t products = regions * width;
  const int64_t T = regions * sectors;
  struct entry {
    int64_t product;
    float value;
  };
  std::vector<std::vector<entry>> inputs(static_cast<size_t>(T));
  std::vector<float> output(static_cast<size_t>(T));
  std::vector<double> reference(static_cast<size_t>(T));
  std::vector<double> used(static_cast<size_t>(products), 0.0);
  for (int64_t r = 0; r < regions; r++) {
    for (int64_t s = 0; s < sectors; s++) {
      const int64_t t = r * sectors + s;
      std::vector<entry>& in = inputs[static_cast<size_t>(t)];
      for (int k = 0; k < 12; k++) {
        const int64_t region = k < 8 ? r : static_cast<int64_t>(random.next() % regions);
        const int64_t sector = static_cast<int64_t>(random.next() % sectors);
        in.push_back({region * width + sector, static_cast<float>(0.005 + 0.04 * random.uniform())});
      }
      in.push_back({r * width + sectors, static_cast<float>(0.1 + 0.5 * random.uniform())});
      in.push_back({r * width + sectors + 1, static_cast<float>(0.05 + 0.3 * random.uniform())});
      output[static_cast<size_t>(t)] = static_cast<float>(0.8 + 0.4 * random.uniform());
      reference[static_cast<size_t>(t)] = 1.0 + 9.0 * random.uniform();
      for (const entry& e : in) used[static_cast<size_t>(e.product)] += e.value * reference[static_cast<size_t>(t)];
    }
  }
  ostrel::planninglp lp;
  lp.techniques = T;
  lp.products = products;
  std::vector<int32_t> targetrow(static_cast<size_t>(products), -1), stockrow(static_cast<size_t>(products), -1);
  for (int64_t t = 0; t < T; t++) {
    const int64_t j = (t / sectors) * width + t % sectors;
    targetrow[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<float>(1.0 + 9.0 * random.uniform()));
  }
  lp.targetrows = static_cast<int64_t>(lp.rowproduct.size());
  for (int64_t j = 0; j < products; j++) {
    if (used[static_cast<size_t>(j)] == 0.0) continue;
    stockrow[static_cast<size_t>(j)] = static_cast<int32_t>(lp.rowproduct.size());
    lp.rowproduct.push_back(j);
    lp.rowbound.push_back(static_cast<float>(used[static_cast<size_t>(j)] * (1.0 + 0.5 * random.uniform())));
  }
  lp.start.push_back(0);
  for (int64_t t = 0; t < T; t++) {
    const int64_t j = (t / sectors) * width + t % sectors;
    lp.row.push_back(targetrow[static_cast<size_t>(j)]);
    lp.value.push_back(output[static_cast<size_t>(t)]);
    // Rows upwards; a product drawn twice counts once, with its first value.
    std::vector<entry> in = inputs[static_cast<size_t>(t)];
    std::vector<std::pair<int32_t, float>> rows;
    for (const entry& e : in) {
      const int32_t row = stockrow[static_cast<size_t>(e.product)];
      bool seen = false;
      for (const auto& p : rows) seen = seen || p.first == row;
      if (!seen) rows.push_back({row, e.value});
    }
    std::sort(rows.begin(), rows.end());
    for (const auto& [row, value] : rows) {
      lp.row.push_back(row);
      lp.value.push_back(value);
    }
    lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  }
  for (int64_t r = 0; r < lp.targetrows; r++) {
    lp.row.push_back(static_cast<int32_t>(r));
    lp.value.push_back(-static_cast<float>(lp.rowbound[static_cast<size_t>(r)]));
  }
  lp.start.push_back(static_cast<int32_t>(lp.row.size()));
  return lp;
}

void writelpfile(const ostrel::planninglp& lp, const char* path) {
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) {
    std::perror(path);
    std::exit(1);
  }
  // Rows gathered from the columns.
  std::vector<std::vector<std::pair<int64_t, float>>> rows(static_cast<size_t>(lp.rows()));
  for (int64_t c = 0; c < lp.columns(); c++) {
    for (int32_t e = lp.start[static_cast<size_t>(c)]; e < lp.start[static_cast<size_t>(c) + 1]; e++) {
      rows[static_cast<size_t>(lp.row[static_cast<size_t>(e)])].push_back({c, lp.value[static_cast<size_t>(e)]});
    }
  }
  std::fprintf(f, "Maximize\n obj: L\nSubject To\n");
  for (int64_t r = 0; r < lp.rows(); r++) {
    std::fprintf(f, " r%lld:", static_cast<long long>(r));
    for (const auto& [c, v] : rows[static_cast<size_t>(r)]) {
      if (c == lp.techniques) {
        std::fprintf(f, " - %.9g L", -static_cast<double>(v));
      } else {
        std::fprintf(f, " + %.9g x%lld", static_cast<double>(v), static_cast<long long>(c));
      }
    }
    if (lp.istargetrow(r)) {
      std::fprintf(f, " >= 0\n");
    } else {
      std::fprintf(f, " <= %.9g\n", lp.rowbound[static_cast<size_t>(r)]);
    }
  }
  std::fprintf(f, "End\n");
  std::fclose(f);
}

// The program of long tables in folder `dir` (techniques.csv, targets.csv,
// resources.csv), as the program builds it.
ostrel::planninglp readtables(const std::string& dir, bool net) {
  ostrel::longmodel read = ostrel::readlongtables(dir + "/techniques.csv", dir + "/targets.csv",
                                                  dir + "/resources.csv");
  ostrel::planningproblem problem = ostrel::setuplongproblem(read);
  ostrel::planninglp lp;
  const ostrel::lpfailure f =
      net ? ostrel::buildnetlp(problem.techniques, problem.targets, problem.resources, lp)
          : ostrel::buildplanninglp(problem.techniques, problem.targets, problem.resources, lp);
  if (!f.ok()) {
    std::fprintf(stderr, "%s: the program refuses the tables\n", dir.c_str());
    std::exit(1);
  }
  return lp;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool trace = false, net = false;
  std::string tables;
  ostrel::pdhgrequest request;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--trace") {
      trace = true;
    } else if (a == "--net") {
      net = true;
    } else if (a.rfind("--tables=", 0) == 0) {
      tables = a.substr(9);
    } else if (a.rfind("--seconds=", 0) == 0) {
      request.limits.maxseconds = std::atof(a.c_str() + 10);
    } else if (a.rfind("--threads=", 0) == 0) {
      request.limits.threads = std::atoi(a.c_str() + 10);
    } else if (a.rfind("--iterations=", 0) == 0) {
      request.limits.maxiterations = std::atoll(a.c_str() + 13);
    } else {
      args.push_back(a);
    }
  }
  const size_t sizes = tables.empty() ? 2 : 0;
  if (args.size() < sizes) {
    std::fprintf(stderr,
                 "usage: ostrel_pdhgscale [--trace] [--seconds=S] [--iterations=N] [--threads=N]\n"
                 "         (REGIONS SECTORS | --tables=DIR [--net]) [GAP [LPFILE]]\n");
    return 2;
  }
  const ostrel::planninglp lp =
      tables.empty() ? generate(std::atoll(args[0].c_str()), std::atoll(args[1].c_str()))
                     : readtables(tables, net);
  std::printf("products=%lld\ntechniques=%lld\nentries=%lld\n", static_cast<long long>(lp.products),
              static_cast<long long>(lp.techniques), static_cast<long long>(lp.row.size()));
  std::fflush(stdout);
  if (args.size() > sizes + 1) writelpfile(lp, args[sizes + 1].c_str());
  if (args.size() > sizes) request.gap = std::atof(args[sizes].c_str());
  if (trace) {
    request.progress = [](const ostrel::pdhgprogress& p) {
      std::fprintf(stderr,
                   "trace iterations=%lld seconds=%.1f cpu=%.1f lower=%.9g upper=%.9g gap=%.3g level=%.9g "
                   "primal=%.2e dual=%.2e objective=%.2e checks=%.1f\n",
                   static_cast<long long>(p.iterations), p.seconds,
                   static_cast<double>(std::clock()) / CLOCKS_PER_SEC, p.lower, p.upper,
                   ostrel::relativegap(p.lower, p.upper), p.level, p.primalresidual, p.dualresidual,
                   p.objectivegap, p.checkseconds);
    };
  }
  ostrel::pdhgoptimum o;
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  ostrel::solvepdhgplan(lp, request, o);
  const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("iterations=%lld\nrestarts=%lld\nlower=%.17g\nupper=%.17g\ngap=%.3g\nseconds=%.3f\ncpu=%.3f\n",
              static_cast<long long>(o.stats.iterations), static_cast<long long>(o.stats.restarts),
              o.lower, o.upper, o.gap, secs, cpu);
  return 0;
}
