// One step of the second optimiser, and the redistribution and availability
// alone, on a generated model of N products and N techniques.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "common/checkedarray.h"
#include "ostrel/ostrel.h"
#include "ostrel/relativetargets.h"
#include "ostrel/runstate.h"

namespace ostrel {
namespace {

// A model like the generator's: technique t makes product t mod N with
// inputs of about density x N products, every stock positive.
struct model {
  model(int64_t n, double density)
      : techniques("techniques", 1, n, 0, 1, 0, n - 1),
        targets("targets", 0, n - 1),
        resources("resources", 0, n - 1),
        multipliers("multipliers", 0, n - 1),
        intensities("intensities", 1, n) {
    uint32_t x = 7;
    auto next = [&x]() {
      x = x * 1103515245u + 12345u;
      return (x >> 8) & 0xffff;
    };
    for (int64_t t = 1; t <= n; t++) {
      techniques(t, 0, t % n) = 1.0f + static_cast<float>(next() % 1000) * 0.001f;
      for (int64_t j = 0; j < n; j++) {
        if (j != t % n && next() < density * 65536.0) {
          techniques(t, 1, j) = -0.01f - static_cast<float>(next() % 50) * 0.01f;
        }
      }
      intensities[t] = static_cast<float>(next() % 100) * 0.01f;
    }
    for (int64_t j = 0; j < n; j++) {
      targets[j] = 1.0f;
      resources[j] = 100.0f + static_cast<float>(next() % 100);
      multipliers[j] = 1.0f;
    }
    outputindex = outputindexof(techniques);
  }
  array3<float> techniques;
  array1<float> targets, resources, multipliers, intensities;
  array1<int64_t> outputindex;
};

model& sharedmodel(int64_t n, double density) {
  static model* m = nullptr;
  static int64_t madefor = -1;
  static double densityfor = -1;
  if (madefor != n || densityfor != density) {
    delete m;
    m = new model(n, density);
    madefor = n;
    densityfor = density;
  }
  return *m;
}

double densityof(const benchmark::State& state) { return state.range(1) / 100.0; }

void BM_ElvardsOptimiser(benchmark::State& state) {
  model& m = sharedmodel(state.range(0), densityof(state));
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  run.computetotalsetc();
  for (auto _ : state) {
    stepsize = 0.05f;
    run.elvardsoptimiser();
  }
}

void BM_RedistributeResources(benchmark::State& state) {
  model& m = sharedmodel(state.range(0), densityof(state));
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  for (auto _ : state) {
    m.intensities.fill(0.0f);
    run.redistributeresources();
  }
}

void BM_GetAvailability(benchmark::State& state) {
  model& m = sharedmodel(state.range(0), densityof(state));
  runstate run(m.outputindex, m.techniques, m.targets, m.resources, m.multipliers,
               m.intensities);
  run.claimheapspace();
  for (auto _ : state) {
    run.getavailability();
    benchmark::DoNotOptimize(run.availability.data());
  }
}

// Products (= techniques) and the share of non-zero inputs in percent.
#define OSTREL_SIZES ->Args({400, 5})->Args({2700, 5})->Args({1990, 100})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ElvardsOptimiser) OSTREL_SIZES;
BENCHMARK(BM_RedistributeResources) OSTREL_SIZES;
BENCHMARK(BM_GetAvailability) OSTREL_SIZES;

}  // namespace
}  // namespace ostrel
