// One step of either optimiser, whole runs with each, and the redistribution
// and availability alone, on generated models of two shapes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "common/checkedarray.h"
#include "ostrel/ostrel.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// Two shapes of model.  Plain (shape 0): like the generator's, technique t
// makes product t mod N with inputs of about density x N products, every
// target 1 and every stock positive.  Capacity (shape 1): N products, the
// first N/2 made one each by the N/2 techniques from about density x N of
// them, the others each a capacity that only its technique uses, with a
// stock of what a reference plan (intensities 1 to 10) needs; targets 1 to
// 10 on the made products, and stocks of them above the reference plan's
// use.  This is the shape on which the first optimiser's plans are far
// better than the second's.
struct model {
  static int64_t techniquesfor(int64_t n, int shape) { return shape == 1 ? n / 2 : n; }
  model(int64_t n, double density, int shape)
      : targets("targets", 0, n - 1),
        resources("resources", 0, n - 1),
        multipliers("multipliers", 0, n - 1),
        intensities("intensities", 1, techniquesfor(n, shape)) {
    uint32_t x = 7;
    auto next = [&x]() {
      x = x * 1103515245u + 12345u;
      return (x >> 8) & 0xffff;
    };
    const int64_t T = techniquesfor(n, shape);
    // Drawn into a dense table, then kept by its nonzeros.
    array3<float> table("techniques", 1, T, 0, 1, 0, n - 1);
    if (shape == 1) {
      resources.fill(0.0f);
      for (int64_t t = 1; t <= T; t++) {
        const float reference = 1.0f + static_cast<float>(next() % 10);
        table(t, 0, t - 1) = 0.5f + static_cast<float>(next() % 1500) * 0.001f;
        for (int64_t j = 0; j < T; j++) {
          if (j != t - 1 && next() < density * 65536.0) {
            table(t, 1, j) = -0.001f - static_cast<float>(next() % 10) * 0.001f;
            resources[j] = resources[j] + reference * -table(t, 1, j);
          }
        }
        table(t, 1, T + t - 1) = -0.5f - static_cast<float>(next() % 100) * 0.01f;
        resources[T + t - 1] = reference * -table(t, 1, T + t - 1);
        intensities[t] = reference;
      }
      for (int64_t j = 0; j < n; j++) {
        targets[j] = j < T ? 1.0f + static_cast<float>(next() % 10) : 0.0f;
        if (j < T) resources[j] = resources[j] * 1.2f + 1.0f;
        multipliers[j] = 1.0f;
      }
    } else {
      for (int64_t t = 1; t <= n; t++) {
        table(t, 0, t % n) = 1.0f + static_cast<float>(next() % 1000) * 0.001f;
        for (int64_t j = 0; j < n; j++) {
          if (j != t % n && next() < density * 65536.0) {
            table(t, 1, j) = -0.01f - static_cast<float>(next() % 50) * 0.01f;
          }
        }
        intensities[t] = static_cast<float>(next() % 100) * 0.01f;
      }
      for (int64_t j = 0; j < n; j++) {
        targets[j] = 1.0f;
        resources[j] = 100.0f + static_cast<float>(next() % 100);
        multipliers[j] = 1.0f;
      }
    }
    techniques = modelfromdense(table);
    outputindex = outputindexof(techniques);
  }
  ostrel::model techniques;
  array1<float> targets, resources, multipliers, intensities;
  array1<int64_t> outputindex;
};

model& sharedmodel(int64_t n, double density, int shape) {
  static model* m = nullptr;
  static int64_t madefor = -1;
  static double densityfor = -1;
  static int shapefor = -1;
  if (madefor != n || densityfor != density || shapefor != shape) {
    delete m;
    m = new model(n, density, shape);
    madefor = n;
    densityfor = density;
    shapefor = shape;
  }
  return *m;
}

double densityof(const benchmark::State& state) { return state.range(1) / 100.0; }
model& sharedmodel(const benchmark::State& state) {
  return sharedmodel(state.range(0), densityof(state), static_cast<int>(state.range(2)));
}

void BM_ElvardsOptimiser(benchmark::State& state) {
  model& m = sharedmodel(state);
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  run.computetotalsetc();
  for (auto _ : state) {
    stepsize = 0.05f;
    run.elvardsoptimiser();
  }
}

// One step of the first optimiser and the totals after it, as the main loop
// runs them, each step from the plan the one before left.
void BM_OstrelsOptimiser(benchmark::State& state) {
  model& m = sharedmodel(state);
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  run.computetotalsetc();
  for (auto _ : state) {
    run.ostrelsoptimiser();
    run.computetotalsetc();
  }
  // Whether the plan stayed finite: from a non-finite one every step forms
  // every product's measures again, which would be a different benchmark.
  bool finite = true;
  for (int64_t t = 1; t <= run.T(); t++) finite = finite && std::isfinite(m.intensities[t]);
  state.counters["finite"] = finite;
}

// A whole run, initial search to the final scaling, with either optimiser.
void BM_Run(benchmark::State& state, optimisers inner) {
  model& m = sharedmodel(state);
  for (auto _ : state) {
    runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
                 m.intensities);
    std::srand(1);
    stepsize = kStartStepsize;
    optimiser = inner;
    run.indexedmethod();
    state.counters["steps"] = static_cast<double>(run.trys);
  }
}

void BM_RedistributeResources(benchmark::State& state) {
  model& m = sharedmodel(state);
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  for (auto _ : state) {
    m.intensities.fill(0.0f);
    run.redistributeresources();
  }
}

void BM_GetAvailability(benchmark::State& state) {
  model& m = sharedmodel(state);
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  for (auto _ : state) {
    run.getavailability();
    benchmark::DoNotOptimize(run.availability.data());
  }
}

// Products, the share of non-zero inputs in percent and the shape.
#define OSTREL_SIZES                                                              \
  ->Args({400, 5, 0})->Args({2700, 5, 0})->Args({1990, 100, 0})->Args({200, 5, 1}) \
      ->Args({3800, 5, 1})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ElvardsOptimiser) OSTREL_SIZES;
BENCHMARK(BM_OstrelsOptimiser) OSTREL_SIZES;
// Whole runs on the capacity shape only: the plain shape's models find no
// initial multipliers.
#define OSTREL_RUNSIZES ->Args({200, 5, 1})->Args({3800, 5, 1})->Unit(benchmark::kMillisecond)
BENCHMARK_CAPTURE(BM_Run, elvards, optimisers::elvards) OSTREL_RUNSIZES;
BENCHMARK_CAPTURE(BM_Run, ostrels, optimisers::ostrels) OSTREL_RUNSIZES;
BENCHMARK(BM_RedistributeResources) OSTREL_SIZES;
BENCHMARK(BM_GetAvailability) OSTREL_SIZES;

}  // namespace
}  // namespace ostrel
