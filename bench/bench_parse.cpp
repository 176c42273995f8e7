// Parsing a technique table of generated numbers, up to nearly the largest
// that fits the input limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "csvfilereader/csvfilereader.h"

namespace {

// A table of `rows` x `cols` cells: a header row and column, then mostly
// zeros with one number in 20 of the form 0.123, as the generator writes.
std::string table(int64_t rows, int64_t cols) {
  std::string s = "techniques";
  for (int64_t c = 1; c < cols; c++) {
    s += ",t";
    s += std::to_string(c);
  }
  s += '\n';
  uint32_t x = 12345;
  for (int64_t r = 1; r < rows; r++) {
    s += 'p';
    s += std::to_string(r);
    for (int64_t c = 1; c < cols; c++) {
      x = x * 1103515245u + 12345u;
      if ((x >> 16) % 20 == 0) {
        s += ",0.";
        s += std::to_string(100 + (x >> 8) % 900);
      } else {
        s += ",0";
      }
    }
    s += '\n';
  }
  return s;
}

// Argument 1 is the tree's form: 0 whole, 1 the body apart in columns, as
// the program reads its technique table.
void BM_ParseCsvBytes(benchmark::State& state) {
  const int64_t n = state.range(0);
  const ostrel::treeform form = state.range(1) == 0 ? ostrel::treeform::whole : ostrel::treeform::columns;
  const std::string bytes = table(2 * n + 1, n + 1);
  for (auto _ : state) {
    ostrel::csvtree tree = ostrel::parsecsvbytes(bytes, "", form);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ParseCsvBytes)
    ->ArgsProduct({{400, 2500}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
