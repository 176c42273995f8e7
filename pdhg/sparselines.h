// A sparse matrix held by lines (its rows or its columns) and its products
// with a vector: the first-order method's K z and K^T y.  Each product
// gathers and never scatters, and each line's sum is formed by one thread
// in one order, so the threads change no bit of it.
#ifndef OSTREL_PDHG_SPARSELINES_H_
#define OSTREL_PDHG_SPARSELINES_H_

#include <cstdint>
#include <vector>

#include "common/workerpool.h"

namespace ostrel {

// Lines one after another: line i holds entries start[i] .. start[i+1]-1.
// The entries are floats (a product reads 8 bytes an entry), the sums
// double.
struct sparselines {
  std::vector<int64_t> start;
  std::vector<int32_t> index;
  std::vector<float> value;
};

// Boundaries of `parts` ranges of the lines 0 .. start.size()-2 with about
// equal entries each: part p is at[p] .. at[p+1]-1.
std::vector<int64_t> splitbyentries(const std::vector<int64_t>& start, int parts);

// out[i] = the sum over line i's entries of value[e] v[index[e]], in four
// running sums (the line's entries 4k, 4k+1, 4k+2 and 4k+3) added as
// (s0 + s1) + (s2 + s3); part p of `parts` on the pool's thread p.
void multiplylines(const sparselines& m, const std::vector<int64_t>& parts,
                   const std::vector<double>& v, std::vector<double>& out, workerpool& pool);

// The same lines laid out for speed.  Each is padded with entries of 0 (at
// its own last index) to a multiple of four, and the lines of each part
// run in order of length, within runs of a few hundred lines: the loop over
// a line's entries has no tail, and it mostly runs as long as the line
// before's, which the processor then guesses.
//
// multiplypacked gives what multiplylines gives, bit for bit, while v is
// finite: a running sum starts at +0 and so never becomes -0, and adding
// 0 times a finite element (+0 or -0) to it leaves it as it is.
struct packedlines {
  std::vector<int64_t> start;  // per packed line; one more at the end
  std::vector<int32_t> index;
  std::vector<float> value;
  std::vector<int64_t> line;   // the line of m that packed line k is
  std::vector<int64_t> parts;  // the parts of multiplylines, in packed lines
};

packedlines packlines(const sparselines& m, const std::vector<int64_t>& parts);

// Whether packed lines speed up the products with a vector of this many
// elements: while it fits a core's cache.  Past that the reads of v cost
// more than the branches, and the padding's entries add to them; so
// multiplypacked never asks for elements ahead (the sums are the same).
bool packingpays(size_t vectorsize);

void multiplypacked(const packedlines& m, const std::vector<double>& v, std::vector<double>& out,
                    workerpool& pool);

}  // namespace ostrel

#endif  // OSTREL_PDHG_SPARSELINES_H_
