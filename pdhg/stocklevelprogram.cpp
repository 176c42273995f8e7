/*
 * Recasts the planning problem with stocks as a level program: matrix entries keep their positions
 * and columns, while each row's bound becomes either the coefficient of the level or a constant.
 */
#include "pdhg/pdhg.h"

namespace ostrel {

levelprogram stocklevelprogram(const planninglp& lp) {
  levelprogram p;
  p.columns = lp.techniques;
  const size_t entries = static_cast<size_t>(lp.start[static_cast<size_t>(lp.techniques)]);
  p.start.assign(lp.start.begin(), lp.start.begin() + lp.techniques + 1);
  p.row.assign(lp.row.begin(), lp.row.begin() + static_cast<int64_t>(entries));
  p.value.resize(entries);
  for (size_t e = 0; e < entries; e++) {
    // Inputs are negated, exactly: a stock row reads -inputs >= -stock.
    const float v = lp.value[e];
    p.value[e] = lp.istargetrow(lp.row[e]) ? v : -v;
  }
  p.levelcoefficient.assign(static_cast<size_t>(lp.rows()), 0.0f);
  p.bound.assign(static_cast<size_t>(lp.rows()), 0.0);
  // Each row fills one of the two arrays and keeps 0 in the other, so a target scales with the
  // level while a stock stays fixed.
  for (int64_t r = 0; r < lp.rows(); r++) {
    if (lp.istargetrow(r)) {
      p.levelcoefficient[static_cast<size_t>(r)] = static_cast<float>(lp.rowbound[static_cast<size_t>(r)]);
    } else {
      p.bound[static_cast<size_t>(r)] = lp.rowbound[static_cast<size_t>(r)];
    }
  }
  return p;
}

}  // namespace ostrel
