/*
 * Finds, in one pass over the entries, the technique with the largest positive entry in each row.
 */
#include <cstdint>
#include <vector>

#include "pdhg/pdhg.h"

namespace ostrel {

mainmakers findmainmakers(const planninglp& lp) {
  const size_t rows = static_cast<size_t>(lp.net ? lp.rows() : lp.targetrows);
  mainmakers m;
  m.technique.assign(rows, -1);
  m.amount.assign(rows, 0.0);
  for (int64_t t = 0; t < lp.techniques; t++) {
    for (int32_t e = lp.start[static_cast<size_t>(t)]; e < lp.start[static_cast<size_t>(t) + 1]; e++) {
      const size_t r = static_cast<size_t>(lp.row[static_cast<size_t>(e)]);
      // Without net balances only the target rows, which come first, are wanted.
      if (r >= rows) continue;
      const double a = lp.entry(static_cast<size_t>(e));
      // The strict test leaves ties with the lower technique, and -1 where no entry is positive.
      if (a > m.amount[r]) {
        m.amount[r] = a;
        m.technique[r] = t;
      }
    }
  }
  return m;
}

}  // namespace ostrel
