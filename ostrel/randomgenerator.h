// The pseudo-random numbers of the initial search.
//
// The sequence is that of the GNU C library's rand() when it is never
// seeded (or seeded with 1): an additive feedback generator over 34 words of
// state, r[k] = r[k - 31] + r[k - 3] modulo 2^32, whose first words come from
// the seed by a multiplicative congruence; the first 310 sums are discarded
// and each value is the word shifted right by one, 0..2^31 - 1.  Its first
// values are 1804289383, 846930886, 1681692777, 1714636915, 1957747793.
//
// The program's own generator rather than the C library's, so that a model
// gives the same plan on every C library, and one per run, so that a run
// depends on no process-wide state beyond the unit's settings.
#ifndef OSTREL_OSTREL_RANDOMGENERATOR_H_
#define OSTREL_OSTREL_RANDOMGENERATOR_H_

#include <cstdint>

namespace ostrel {

class randomgenerator {
 public:
  // At the start of the sequence.
  randomgenerator();
  // The next value of the sequence, 0..2147483647.
  int32_t next();

 private:
  static constexpr int kWords = 34;
  // The last 34 words: word k of the sequence is state_[k mod 34].
  uint32_t state_[kWords];
  int64_t k_ = 0;  // the number of the next word
};

}  // namespace ostrel

#endif  // OSTREL_OSTREL_RANDOMGENERATOR_H_
