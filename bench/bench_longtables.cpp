// Reading long tables shaped as genmultiregional writes them: a technique
// per product of every region's 200 sectors, a fifth with a second one,
// each with its output, 12 inputs (30% from other regions) and its
// region's labour and capital.  Reported as bytes of the three files read
// per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "longtables/longtables.h"

namespace {

using ostrel::longmodel;
using ostrel::longtableerror;
using ostrel::readlongbytes;

constexpr int64_t kSectors = 200;

struct tables {
  std::string techniques, targets, stocks;
};

tables generate(int64_t regions) {
  tables m;
  uint64_t x = 88172645463325252ull;
  auto next = [&]() {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  auto amount = [&](std::string& s) {
    char text[16];
    std::snprintf(text, sizeof text, "0.0%u", static_cast<unsigned>(100 + next() % 900));
    s += text;
  };
  auto product = [](int64_t r, int64_t s) {
    return "r" + std::to_string(r) + "s" + std::to_string(s);
  };
  m.techniques = "technique,product,uses,makes\n";
  m.targets = "product,target\n";
  m.stocks = "product,stock\n";
  for (int64_t r = 0; r < regions; ++r) {
    for (int64_t s = 0; s < kSectors; ++s) {
      m.targets += product(r, s) + ",5.5\n";
      m.stocks += product(r, s) + ",120\n";
      for (int a = 0; a < (next() % 5 == 0 ? 2 : 1); ++a) {
        const std::string name = product(r, s) + (a == 0 ? "a" : "b");
        m.techniques += name + "," + product(r, s) + ",,1.05\n";
        for (int k = 0; k < 12; ++k) {
          const int64_t from = next() % 10 < 3 ? static_cast<int64_t>(next() % regions) : r;
          // Sectors s + 1 + 13k + (0..12): twelve distinct ones, never s.
          const int64_t sector = (s + 1 + 13 * k + static_cast<int64_t>(next() % 13)) % kSectors;
          m.techniques += name + "," + product(from, sector) + ",";
          amount(m.techniques);
          m.techniques += ",\n";
        }
        for (const char* factor : {"labour", "capital"}) {
          m.techniques += name + ",r" + std::to_string(r) + factor + ",";
          amount(m.techniques);
          m.techniques += ",\n";
        }
      }
    }
    for (const char* factor : {"labour", "capital"}) {
      m.stocks += "r" + std::to_string(r) + factor + ",1000\n";
    }
  }
  return m;
}

// Argument: regions (200 sectors each).
void BM_ReadLongTables(benchmark::State& state) {
  const tables m = generate(state.range(0));
  int64_t pairs = 0;
  for (auto _ : state) {
    try {
      longmodel model = readlongbytes(m.techniques, m.targets, m.stocks);
      pairs = static_cast<int64_t>(model.amounts.inputproduct.size());
    } catch (const longtableerror& e) {
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(pairs);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(m.techniques.size() + m.targets.size() + m.stocks.size()));
  state.counters["MB"] = static_cast<double>(m.techniques.size()) / 1e6;
}
BENCHMARK(BM_ReadLongTables)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The same tables written to files (in the page cache once written) and
// read by path, as the program reads them: the block reads and refills.
void BM_ReadLongFiles(benchmark::State& state) {
  const tables m = generate(state.range(0));
  char dir[] = "/tmp/benchlongXXXXXX";
  if (mkdtemp(dir) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string base = dir;
  const std::string paths[] = {base + "/t.csv", base + "/g.csv", base + "/s.csv"};
  const std::string* bytes[] = {&m.techniques, &m.targets, &m.stocks};
  for (int i = 0; i < 3; ++i) std::ofstream(paths[i], std::ios::binary) << *bytes[i];
  for (auto _ : state) {
    try {
      ostrel::longmodel model = ostrel::readlongtables(paths[0], paths[1], paths[2]);
      benchmark::DoNotOptimize(model.amounts.inputamount.data());
    } catch (const longtableerror& e) {
      state.SkipWithError(e.what());
      break;
    }
  }
  for (const std::string& p : paths) std::remove(p.c_str());
  rmdir(dir);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(m.techniques.size() + m.targets.size() + m.stocks.size()));
}
BENCHMARK(BM_ReadLongFiles)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
