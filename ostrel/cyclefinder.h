// Finding where a sequence of states comes back to a state it had.
#ifndef OSTREL_OSTREL_CYCLEFINDER_H_
#define OSTREL_OSTREL_CYCLEFINDER_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ostrel {

// Watches a sequence of states, each a function of the one before, given
// one at a time with increasing numbers.  Once a state is known, bit for
// bit, to equal the one `length` states before it, the sequence repeats
// with that period from there on.
//
// Two ways find it.  Brent's: one saved state, compared with every state
// after it and saved anew after 1, 2, 4, ... states; it finds a cycle
// within about twice the states before it and its length.  And a hash of
// every state: a state whose hash came before, `length` states ago, is
// saved and compared with the state `length` on, which finds a cycle
// `length` states after it begins (a hash that merely collides costs that
// wait).  The hashes kept are bounded (kMostHashes); past that, Brent's
// alone goes on.
class cyclefinder {
 public:
  // The period, when the state numbered `at` (n floats at `state`) equals
  // the state numbered at - period; 0 while no such state is known.
  // REQUIRES: `at` above every number given before; n the same each call.
  int64_t next(const float* state, size_t n, int64_t at);

  static constexpr size_t kMostHashes = size_t{1} << 20;

 private:
  // Brent's saved state and where it was seen; the saves come `round`
  // states apart, doubling.
  std::vector<float> seen_;
  int64_t seenat_ = 0;
  int64_t round_ = 1;
  // The hash of each state, and where it was last seen.
  std::unordered_map<uint64_t, int64_t> hashes_;
  // A state whose hash came `probelength_` states before it, saved at
  // probeat_, to be compared with the state that many on; 0 for none.
  std::vector<float> probe_;
  int64_t probeat_ = 0;
  int64_t probelength_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_OSTREL_CYCLEFINDER_H_
