// A restarted primal-dual hybrid gradient method (PDHG) for programs of the
// form
//
//   maximise L  subject to  A x - t L >= -b,  x >= 0,  L >= 0
//
// with A sparse, t >= 0 and b given per row.  The stock model is one such
// program (a target row has A = outputs, t = target, b = 0; a stock row
// A = -inputs, t = 0, b = stock); a net balance, outputs less inputs
// against targets and stocks in one row, is another.
//
// The method works on a diagonally rescaled copy of [A | -t] (Ruiz
// equilibration, then Pock-Chambolle), with adaptive step sizes, a primal
// weight updated at every restart, and restarts to the average or the
// current iterate when the KKT error has fallen far enough.  An accepted
// step costs one pass over the entries for A z and one for A^T y (the
// matrix is held both by rows and by columns, entries as floats); a
// rejected one only the first.  Every `checkevery` iterations it hands the
// candidate iterate, in the program's own units, to the caller's check,
// which decides whether to stop: the method itself proves nothing.
// Arithmetic is in double; the rescaled coefficients are rounded to
// floats.  The products may share out their rows or columns among
// threads; each sum is still formed by one thread in one order, so a given
// program and settings always take the same path, bit for bit, whatever
// the threads, apart from the time limit.
#ifndef OSTREL_PDHG_LEVELPROGRAM_H_
#define OSTREL_PDHG_LEVELPROGRAM_H_

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel {

struct levelprogram {
  int64_t columns = 0;  // the x columns; L is one more, after them
  // A's columns packed: column c holds entries start[c] .. start[c+1]-1.
  std::vector<int64_t> start;
  std::vector<int32_t> row;
  std::vector<float> value;
  std::vector<float> levelcoefficient;  // t, per row, >= 0
  std::vector<double> bound;            // b, per row

  int64_t rows() const { return static_cast<int64_t>(bound.size()); }
};

// What the check sees: an iterate in the program's units.
struct leveliterate {
  const std::vector<double>& x;  // one per column, may hold small negatives
  double level;                  // L
  const std::vector<double>& y;  // one dual per row, >= 0
  // How far the iterate itself is from optimal, in the rescaled program:
  // the norms of its primal and dual infeasibility, each relative to 1 +
  // the norm of the bounds or costs, and the difference of its objectives
  // relative to 1 + their sizes.  For reports only.
  int64_t iterations = 0;
  double primalresidual = 0.0;
  double dualresidual = 0.0;
  double objectivegap = 0.0;
};

struct pdhgsettings {
  int64_t maxiterations = 100000;  // step attempts, each two matrix-vector products
  double maxseconds = 0.0;         // wall-clock limit; 0 for none
  int64_t checkevery = 64;         // iterations between restart tests and checks
  int threads = 0;                 // for the products; 0: defaultthreads()
  bool packed = true;  // the products on packed lines where that pays (the same sums)
};

struct pdhgstats {
  int64_t iterations = 0;  // step attempts, rejected ones included
  int64_t restarts = 0;
  int64_t checks = 0;
  double seconds = 0.0;
  bool stoppedbycheck = false;  // else a limit stopped it
  bool stoppedbytime = false;
};

// Runs the method on `program` until `check` returns true or a limit is
// reached; `check` is also called once at the very end (with the last
// candidate) when a limit stops the run.
// REQUIRES: every row index lies in 0..rows-1; levelcoefficient and bound
// have one entry per row.
pdhgstats runpdhg(const levelprogram& program, const pdhgsettings& settings,
                  const std::function<bool(const leveliterate&)>& check);

}  // namespace ostrel

#endif  // OSTREL_PDHG_LEVELPROGRAM_H_
