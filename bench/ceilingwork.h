// What bench/ceiling.py needs from C++ to state the least time the method
// could take on a model: the work a run must do, counted on the model, and
// how fast this machine reads a file and a float array.
#ifndef OSTREL_BENCH_CEILINGWORK_H_
#define OSTREL_BENCH_CEILINGWORK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel {

// The least bytes a coefficient store must read: a list of n entries that
// lie in a span of `span` slots costs 8 bytes an entry (4 for the value, 4
// for its position), or 4 bytes a slot when stored whole over the span,
// whichever is less.
int64_t storebytes(int64_t n, int64_t span);

// Raises counted over part of a run.
struct raisework {
  int64_t raises = 0;
  // storebytes of the raised techniques' rows, summed over the raises; a
  // raise known to give nothing without a scan counts 8 bytes.
  int64_t bytes = 0;
  // The raises known to give nothing without a scan.
  int64_t nothing = 0;
};

// One run of the elvards optimiser on a model, counted.
struct runwork {
  int64_t products = 0;    // K + 1
  int64_t techniques = 0;  // T
  int64_t inputs = 0;      // non-zero input coefficients
  int64_t outputs = 0;     // non-zero output coefficients
  // One availability sum, product by product: storebytes of every
  // product's column of inputs (techniques as positions).  The same pass
  // reads every product's users, so it also finds each product's best users.
  int64_t columnbytes = 0;
  // storebytes of every technique's row of inputs: what raising every
  // technique once would read.
  int64_t rowbytes = 0;
  // 4 bytes a user entry: the users of every product, read on their own.
  int64_t userbytes = 0;
  // Attempts of the initial search that ran (a search that cannot succeed
  // ends once that is certain), and main-loop steps.
  int64_t attempts = 0;
  int64_t steps = 0;
  bool resolved = false;
  // The raises of the initial search and of the main loop.
  raisework search;
  raisework mainloop;
  // The input entries the main loop's rescales summed, over all its steps:
  // only the products that could be the scarcest.
  int64_t rescaleentries = 0;
  // The counted run gave the program's intensities and multipliers bit for
  // bit, and when the search failed, also its attempt count.
  bool agrees = false;
};

// Loads the three tables and runs the method on them with elvards, as the
// program does, through the run's own routines but with redistribution
// written out here so that its raises can be counted.  Throws
// std::runtime_error when a table cannot be loaded or the model is refused.
runwork countwork(const std::string& techniques, const std::string& targets,
                  const std::string& resources);

// The program's two parts, timed in one call: loading the three tables and
// setting up the problem, then the method (elvards) on it, a search that
// fails included.
struct runtimes {
  double load = 0;
  double method = 0;
};
runtimes timerun(const std::string& techniques, const std::string& targets,
                 const std::string& resources);

// Seconds of one plain scan of the files: each opened, read whole into a
// buffer that is kept from one call to the next, and its line feeds counted
// with memchr.  `lines` receives the count.
double scanfiles(const std::vector<std::string>& paths, int64_t& lines);

// Bytes per second of summing `bytes` of floats, read again and again for
// at least `seconds` (the array is filled first, so that no page fault is
// timed).  An array that fits in a cache is read from it.
double readbandwidth(int64_t bytes, double seconds);

}  // namespace ostrel

#endif  // OSTREL_BENCH_CEILINGWORK_H_
