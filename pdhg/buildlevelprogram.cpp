#include "pdhg/pdhg.h"

namespace ostrel {

namespace {

// The program's technique columns as they stand, each entry's value from
// `value(e)`, with a level coefficient and a bound for every row.
template <typename Value>
levelprogram techniquecolumns(const planninglp& lp, Value value) {
  levelprogram p;
  p.columns = lp.techniques;
  const size_t entries = static_cast<size_t>(lp.start[static_cast<size_t>(lp.techniques)]);
  p.start.assign(lp.start.begin(), lp.start.begin() + lp.techniques + 1);
  p.row.assign(lp.row.begin(), lp.row.begin() + static_cast<int64_t>(entries));
  p.value.resize(entries);
  for (size_t e = 0; e < entries; e++) p.value[e] = value(e);
  p.levelcoefficient.assign(static_cast<size_t>(lp.rows()), 0.0f);
  p.bound.assign(static_cast<size_t>(lp.rows()), 0.0);
  return p;
}

}  // namespace

levelprogram stocklevelprogram(const planninglp& lp) {
  // Inputs are negated, exactly: a stock row reads -inputs >= -stock.
  levelprogram p = techniquecolumns(lp, [&](size_t e) {
    const float v = lp.value[e];
    return lp.istargetrow(lp.row[e]) ? v : -v;
  });
  for (int64_t r = 0; r < lp.rows(); r++) {
    if (lp.istargetrow(r)) {
      p.levelcoefficient[static_cast<size_t>(r)] = static_cast<float>(lp.rowbound[static_cast<size_t>(r)]);
    } else {
      p.bound[static_cast<size_t>(r)] = lp.rowbound[static_cast<size_t>(r)];
    }
  }
  return p;
}

levelprogram netlevelprogram(const planninglp& lp) {
  // Outputs less inputs, to the nearest float: the method's own copy.
  levelprogram p = techniquecolumns(lp, [&](size_t e) { return static_cast<float>(lp.entry(e)); });
  for (int64_t r = 0; r < lp.rows(); r++) {
    p.levelcoefficient[static_cast<size_t>(r)] = static_cast<float>(lp.rowtarget[static_cast<size_t>(r)]);
    p.bound[static_cast<size_t>(r)] = lp.rowbound[static_cast<size_t>(r)];
  }
  return p;
}

}  // namespace ostrel
