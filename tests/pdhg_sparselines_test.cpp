// The packed lines give the same products as the lines as built, bit for
// bit: lines of every length from empty up, values from subnormal to huge
// with signed zeros, vectors small enough for a core's cache and large
// enough to be asked for ahead, on one thread and on several.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "common/workerpool.h"
#include "pdhg/sparselines.h"
#include "tests/lpmodel.h"

namespace ostrel {
namespace {

float awkwardfloat(lcg& random) {
  static const float kinds[] = {0.0f, -0.0f, 1e-40f, -3e-39f, 1e30f, -7e25f, 1.0f, 0.1f, -1.5f};
  const uint32_t k = random.next() % 12;
  if (k < 9) return kinds[k];
  return static_cast<float>((random.uniform() - 0.5) * 1e4);
}

double awkwarddouble(lcg& random) {
  static const double kinds[] = {0.0, -0.0, 5e-324, -1e-310, 1e250, -3e200, 1.0 / 3.0};
  const uint32_t k = random.next() % 10;
  if (k < 7) return kinds[k];
  return (random.uniform() - 0.5) * 1e6;
}

sparselines randomlines(lcg& random, int64_t lines, int64_t width) {
  sparselines m;
  m.start.push_back(0);
  for (int64_t i = 0; i < lines; i++) {
    // Mostly short lines, now and then an empty or a long one.
    const uint32_t kind = random.next() % 10;
    const int64_t length = kind == 0 ? 0 : kind == 1 ? 20 + random.next() % 60 : random.next() % 14;
    for (int64_t e = 0; e < length; e++) {
      m.index.push_back(static_cast<int32_t>(random.next() % width));
      m.value.push_back(awkwardfloat(random));
    }
    m.start.push_back(static_cast<int64_t>(m.index.size()));
  }
  return m;
}

TEST(PackedLines, SameSumsBitForBit) {
  lcg random{2027};
  struct shape {
    int64_t lines, width;
  };
  // The second vector is past the size from which the lines as built ask
  // for elements ahead.
  for (const shape s : {shape{3000, 500}, shape{2500, int64_t{1} << 18}}) {
    const sparselines m = randomlines(random, s.lines, s.width);
    std::vector<double> v(static_cast<size_t>(s.width));
    for (double& x : v) x = awkwarddouble(random);
    for (int threads : {1, 3}) {
      workerpool pool(threads);
      const std::vector<int64_t> parts = splitbyentries(m.start, pool.parts());
      std::vector<double> plain(static_cast<size_t>(s.lines), 1.0), packed(plain.size(), 2.0);
      multiplylines(m, parts, v, plain, pool);
      multiplypacked(packlines(m, parts), v, packed, pool);
      for (size_t i = 0; i < plain.size(); i++) {
        ASSERT_EQ(std::bit_cast<uint64_t>(packed[i]), std::bit_cast<uint64_t>(plain[i]))
            << "line " << i << " of " << s.lines << ", " << threads << " threads: " << packed[i]
            << " against " << plain[i];
      }
    }
  }
}

}  // namespace
}  // namespace ostrel
