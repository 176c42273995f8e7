#include "pdhg/sparselines.h"

#include <algorithm>
#include <type_traits>

#include "common/memorylimit.h"
#include "common/prefetch.h"

namespace ostrel {

namespace {

// With `ahead`, each entry also asks for the element of v that entry
// e + kAhead reads, when that entry is below `end`: the reads of v are
// scattered, and a line is too short for the processor to run far enough
// ahead alone.  A vector that fits a core's cache needs no asking, which
// costs a load an entry; the sums are the same either way.
constexpr int64_t kAhead = 48;
constexpr size_t kAheadFrom = size_t{1} << 17;  // elements of v, 1 MiB in double

// Lines are sorted by length within runs of this many, so that each
// stays near the lines beside it, which read nearby elements of v.
constexpr size_t kSortedRun = 256;

template <bool ahead>
inline void askahead(int64_t from, int64_t to, int64_t end, const int32_t* index, const double* v) {
  if (ahead && to + kAhead <= end) {
    for (int64_t f = from + kAhead; f < to + kAhead; f++) prefetchread(v + index[f]);
  }
}

template <bool ahead>
inline double linesum(int64_t from, int64_t to, int64_t end, const int32_t* index,
                      const float* value, const double* v) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  askahead<ahead>(from, to, end, index, v);
  int64_t e = from;
  for (; e + 4 <= to; e += 4) {
    s0 += value[e] * v[index[e]];
    s1 += value[e + 1] * v[index[e + 1]];
    s2 += value[e + 2] * v[index[e + 2]];
    s3 += value[e + 3] * v[index[e + 3]];
  }
  if (e < to) s0 += value[e] * v[index[e]];
  if (e + 1 < to) s1 += value[e + 1] * v[index[e + 1]];
  if (e + 2 < to) s2 += value[e + 2] * v[index[e + 2]];
  return (s0 + s1) + (s2 + s3);
}

// linesum of a line whose length is a multiple of four, without asking
// ahead: lines are packed only where v fits a core's cache.
inline double paddedsum(int64_t from, int64_t to, const int32_t* index, const float* value,
                        const double* v) {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  for (int64_t e = from; e < to; e += 4) {
    s0 += value[e] * v[index[e]];
    s1 += value[e + 1] * v[index[e + 1]];
    s2 += value[e + 2] * v[index[e + 2]];
    s3 += value[e + 3] * v[index[e + 3]];
  }
  return (s0 + s1) + (s2 + s3);
}

// Calls run(std::true_type) when v is too large for a core's cache, else
// run(std::false_type).
template <typename Run>
void byvectorsize(const std::vector<double>& v, Run run) {
  if (v.size() < kAheadFrom) {
    run(std::false_type{});
  } else {
    run(std::true_type{});
  }
}

}  // namespace

bool packingpays(size_t vectorsize) { return vectorsize < kAheadFrom; }

std::vector<int64_t> splitbyentries(const std::vector<int64_t>& start, int parts) {
  const int64_t count = static_cast<int64_t>(start.size()) - 1;
  std::vector<int64_t> at(static_cast<size_t>(parts) + 1, count);
  at[0] = 0;
  int64_t i = 0;
  for (int p = 1; p < parts; p++) {
    const int64_t goal = start[count] / parts * p;
    while (i < count && start[i] < goal) i++;
    at[p] = i;
  }
  return at;
}

void multiplylines(const sparselines& m, const std::vector<int64_t>& parts,
                   const std::vector<double>& v, std::vector<double>& out, workerpool& pool) {
  const int64_t end = m.start.back();
  byvectorsize(v, [&](auto ahead) {
    pool.run([&](int p) {
      for (int64_t i = parts[p]; i < parts[p + 1]; i++) {
        out[i] = linesum<decltype(ahead)::value>(m.start[i], m.start[i + 1], end, m.index.data(),
                                                 m.value.data(), v.data());
      }
    });
  });
}

packedlines packlines(const sparselines& m, const std::vector<int64_t>& parts) {
  packedlines k;
  const int64_t lines = static_cast<int64_t>(m.start.size()) - 1;
  auto groups = [&](int64_t i) { return (m.start[i + 1] - m.start[i] + 3) / 4; };
  int64_t entries = 0;
  for (int64_t i = 0; i < lines; i++) entries += 4 * groups(i);
  checkallocation("the packed matrix", entries, sizeof(int32_t) + sizeof(float));
  k.start.reserve(static_cast<size_t>(lines) + 1);
  k.index.reserve(static_cast<size_t>(entries));
  k.value.reserve(static_cast<size_t>(entries));
  k.line.reserve(static_cast<size_t>(lines));
  k.start.push_back(0);
  k.parts.push_back(0);
  std::vector<int64_t> order;
  for (size_t p = 0; p + 1 < parts.size(); p++) {
    order.clear();
    for (int64_t i = parts[p]; i < parts[p + 1]; i++) order.push_back(i);
    for (size_t w = 0; w < order.size(); w += kSortedRun) {
      std::stable_sort(order.begin() + static_cast<int64_t>(w),
                       order.begin() + static_cast<int64_t>(std::min(order.size(), w + kSortedRun)),
                       [&](int64_t a, int64_t b) { return groups(a) < groups(b); });
    }
    for (int64_t i : order) {
      const int64_t from = m.start[i], to = m.start[i + 1];
      for (int64_t e = from; e < to; e++) {
        k.index.push_back(m.index[e]);
        k.value.push_back(m.value[e]);
      }
      for (int64_t e = to - from; e < 4 * groups(i); e++) {
        k.index.push_back(m.index[to - 1]);
        k.value.push_back(0.0f);
      }
      k.start.push_back(static_cast<int64_t>(k.index.size()));
      k.line.push_back(i);
    }
    k.parts.push_back(static_cast<int64_t>(k.line.size()));
  }
  return k;
}

void multiplypacked(const packedlines& m, const std::vector<double>& v, std::vector<double>& out,
                    workerpool& pool) {
  pool.run([&](int p) {
    for (int64_t k = m.parts[p]; k < m.parts[p + 1]; k++) {
      out[m.line[k]] = paddedsum(m.start[k], m.start[k + 1], m.index.data(), m.value.data(), v.data());
    }
  });
}

}  // namespace ostrel
