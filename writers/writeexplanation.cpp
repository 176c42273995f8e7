/*
 * Appends a plain-text account of a finished run to a string: how the optimiser ended, the plan's
 * level against the best possible one, then tables of products, stocks and techniques.
 * writeexplanation() drives it and picks the parts by optimiser and by whether the net balance
 * holds. The helpers append to the same string, so the order of calls is the order of the text.
 * Tables are gathered in a texttable, which keeps at most kRowsShown rows while its total counts
 * on, and are laid out only once complete. The run itself is only read.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "writers/writers.h"

namespace ostrel {

namespace {

// A figure for a person: six significant digits.
std::string figure(float x) {
  char buf[64];
  // Large and small figures turn to exponents: 1234567 gives 1.23457e+06.
  std::snprintf(buf, sizeof buf, "%.6g", static_cast<double>(x));
  return buf;
}

// The share of a positive stock that the plan uses, in percent; "-" for a
// stock that is not positive.
std::string share(float stock, float used) {
  // Written as a negation so that a stock that is not a number also gives "-". A stock of 8 with 2
  // used gives 25.00%.
  if (!(stock > 0.0f)) return "-";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f%%",
                100.0 * static_cast<double>(used) / static_cast<double>(stock));
  return buf;
}

// A name as the tables show it: as the report writes it, with control bytes
// escaped so that a row stays one line.
std::string shown(const std::string& name) {
  std::string s;
  for (unsigned char c : name) {
    // The byte is unsigned, so the bytes of UTF-8 letters, 128 and up, pass unchanged; a newline
    // becomes the four characters \x0a.
    if (c < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      s += escape;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// Characters of UTF-8 text: every byte but the continuation bytes.
size_t width(const std::string& s) {
  size_t n = 0;
  // Continuation bytes have the form 10xxxxxx. An e with an acute accent is the two bytes C3 A9
  // and counts as 1, so accented names still line up.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// A table whose first column (or first two, `textcolumns`) is text, left
// aligned, and the rest figures, right aligned; two blanks between columns.
struct texttable {
  std::vector<std::string> header;
  size_t textcolumns = 1;
  std::vector<std::vector<std::string>> rows;
  // Callers raise this for every row they have, before they test the cap, so it is never less than
  // rows.size().
  int64_t total = 0;  // rows in all, shown or not

  void writeto(std::string& out) const {
    // An empty table prints neither header nor rows, so its heading is followed by "none".
    if (total == 0) {
      out += "  none\n";
      return;
    }
    std::vector<size_t> widths(header.size());
    for (size_t c = 0; c < header.size(); c++) widths[c] = width(header[c]);
    for (const auto& row : rows) {
      // The widths are sized by the header, so a row must not have more cells than the header has.
      for (size_t c = 0; c < row.size(); c++) widths[c] = std::max(widths[c], width(row[c]));
    }
    auto line = [&](const std::vector<std::string>& cells) {
      std::string l = " ";
      for (size_t c = 0; c < cells.size(); c++) {
        // Cannot go below zero, as the widths are the largest over the header and all kept rows; a
        // row left out of that pass would wrap this unsigned difference.
        std::string pad(widths[c] - width(cells[c]), ' ');
        l += ' ';
        l += c < textcolumns ? cells[c] + pad : pad + cells[c];
        // This blank and the one before the next cell make the two between columns. Trailing
        // blanks are then stripped, as a padded text cell may end the line.
        if (c + 1 < cells.size()) l += ' ';
      }
      while (!l.empty() && l.back() == ' ') l.pop_back();
      out += l + "\n";
    };
    line(header);
    for (const auto& row : rows) line(row);
    // With 25 rows counted and 20 kept, this says "... and 5 more".
    if (total > static_cast<int64_t>(rows.size())) {
      out += "  ... and " + std::to_string(total - static_cast<int64_t>(rows.size())) + " more\n";
    }
  }
};

// A bound for a person: nine significant digits, so that bounds 1e-7 apart
// still differ.
std::string bound(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", x);
  return text;
}

// Under the first-order optimiser: the bounds it proved.
void writebounds(const finishedrun& run, std::string& out) {
  const pdhgoptimum& b = run.lp.bounds;
  char gap[64];
  std::snprintf(gap, sizeof gap, "%.2g", b.gap);
  out += "The best level these stocks allow lies between " + bound(b.lower) + " and " +
         bound(b.upper) + "\n  (gap " + gap +
         ", proven by this plan's level below and by prices of the targets and\n"
         "  stocks above).\n";
}

// Under the method: the bound its own valuations prove, after the optimum's
// lines, or in their place when the model is too large for the simplex.
void writevaluationbound(const finishedrun& run, std::string& out) {
  const optimumfigures& lp = run.lp;
  const double b = lp.valuationbound;
  // Not a number stands for no bound at hand, infinity for valuations that prove nothing.
  const std::string said =
      std::isnan(b)   ? "none"
      : std::isinf(b) ? "no bound"
                      : "at most " + bound(b);
  // Here the line takes the place of the optimum's, so it is written even when it has only "none"
  // to say; in the other case a missing bound leaves no line.
  if (lp.toolarge) {
    out += "The best level these stocks allow: not solved for (more than " +
           std::to_string(kSimplexProducts) + " products);\n  the plan's own valuations prove: " +
           said + ".\n";
  } else if (!std::isnan(b)) {
    out += "  The plan's own valuations prove: " + said + ".\n";
  }
}

// The line on the optimum of the linear program, after the plan's level.
void writeoptimum(const finishedrun& run, std::string& out) {
  const optimumfigures& lp = run.lp;
  // Proved bounds come first: with them there is a range to report and no single optimum.
  if (lp.bounded()) {
    writebounds(run, out);
    return;
  }
  // With nothing computed the text goes on without a word on the optimum.
  if (!lp.computed) return;
  out += "The best level these stocks allow: ";
  if (!lp.certified()) {
    out += "not known.\n  " + lp.whynone + "\n";
    return;
  }
  const double best = lp.optimum.level;
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", best);
  out += std::string(text) + " (certified optimum of the linear program)";
  const float level = run.figures.planlevel;
  // Also keeps the division below from a best level of 0. Negated, so a level that is not a number
  // ends up here too.
  if (!(best > 0.0)) {
    out += ";\n  some product with a target cannot be made from these stocks.\n";
  } else if (std::isnan(level)) {
    out += ".\n";
  } else {
    const double reached = static_cast<double>(level) / best;
    // The share is compared with a tolerance, since the plan's level is held in single precision
    // and the optimum in double.
    if (reached >= 1.0 - kPrintedPlanTolerance) {
      out += ";\n  this plan reaches it.\n";
    } else if (run.figures.netbalance && reached >= 1.0 - 1e-5) {
      // Under the net balance rounding the intensities to single precision
      // can cost the level more than kPrintedPlanTolerance.
      std::snprintf(text, sizeof text, "%.7g", reached);
      // Seven digits keep the shortfall visible: 0.999995 prints as it is, where four digits would
      // round it to 1.
      out += ";\n  this plan reaches " + std::string(text) +
             " of it, short by the rounding of the intensities.\n";
    } else {
      // A share of 0.87654 prints as 0.8765 and one of 0.00042 as 4.2e-04, so a tiny share still
      // shows its size.
      std::snprintf(text, sizeof text, reached >= 0.001 ? "%.4g" : "%.1e", reached);
      out += ";\n  this plan reaches " + std::string(text) + " of it.\n";
    }
  }
}

// productcells() in writeexplanation() fills these by position, so a column added or moved here
// must be changed there as well.
const std::vector<std::string> kProductColumns = {"target", "output", "level", "stock",
                                                  "used",   "left",   "used %"};

}  // namespace

namespace {

// Under the simplex optimiser: the stocks whose valuation is above 0, the
// highest first, worded as what one more unit of each adds to the level.
void writevaluations(const finishedrun& run, std::string& out) {
  const modelnames& names = run.names;
  const array1<float>& valuations = run.problem.multipliers;
  std::vector<int64_t> priced;
  for (int64_t j = valuations.lo(); j <= valuations.hi(); j++) {
    // Valuations that are not numbers fail this test, which also keeps them out of the sort below,
    // whose comparison could not order them.
    if (valuations[j] > 0.0f) priced.push_back(j);
  }
  // Stable, so equal valuations stay in product order.
  std::stable_sort(priced.begin(), priced.end(),
                   [&](int64_t a, int64_t b) { return valuations[a] > valuations[b]; });
  out += "\nWhat one more unit of a stock adds to the level (its valuation), highest first:\n";
  texttable tt;
  tt.header = {"product", "adds", "stock", "used %"};
  for (int64_t j : priced) {
    // Goes on instead of breaking off, so that the total covers every priced stock. The list is
    // sorted by now, so the rows kept are those with the highest valuations.
    if (++tt.total > kRowsShown) continue;
    tt.rows.push_back({shown(names.product(j)), figure(valuations[j]),
                       figure(run.figures.stock[j]), share(run.figures.stock[j], run.figures.used[j])});
  }
  tt.writeto(out);
}

// Under the net balance: each product's balance, made less used plus its
// stock, and the products whose balance binds, with their valuations.
void writenetbalance(const finishedrun& run, std::string& out) {
  const modelnames& names = run.names;
  const planningproblem& p = run.problem;
  const planfigures& f = run.figures;
  const array1<float>& valuations = p.multipliers;
  auto productname = [&](int64_t j) { return shown(names.product(j)); };
  // The five cells that end each row of the three tables below, in the order made, used, stock,
  // net, left; the headers must end in the same order.
  auto balancecells = [&](int64_t j) {
    return std::vector<std::string>{figure(f.output[j]), figure(f.used[j]), figure(f.stock[j]),
                                    figure(f.net[j]), figure(f.left[j])};
  };
  // The caller passes the leading cells, which differ by table, and the balance cells are added
  // behind them. Past the cap the row is only counted.
  auto addrow = [&](texttable& tt, std::vector<std::string> row, int64_t j) {
    if (++tt.total > kRowsShown) return;
    const std::vector<std::string> cells = balancecells(j);
    row.insert(row.end(), cells.begin(), cells.end());
    tt.rows.push_back(row);
  };

  out += "\nProducts with a target by level, lowest first (level: (net + stock) / target):\n";
  texttable bylevel;
  bylevel.header = {"product", "target", "level", "made", "used", "stock", "net", "left"};
  for (int64_t j : f.bylevel) addrow(bylevel, {productname(j), figure(p.targets[j]), figure(f.level[j])}, j);
  bylevel.writeto(out);

  std::vector<int64_t> priced, unpriced;
  // Each product goes into exactly one of the two lists. The unpriced ones are not sorted and stay
  // in product order.
  for (int64_t j = valuations.lo(); j <= valuations.hi(); j++) {
    (valuations[j] > 0.0f ? priced : unpriced).push_back(j);
  }
  // Stable, so equal valuations stay in product order.
  std::stable_sort(priced.begin(), priced.end(),
                   [&](int64_t a, int64_t b) { return valuations[a] > valuations[b]; });
  out += "\nBinding products, by what one more unit of stock adds to the level (its\n"
         "valuation), highest first:\n";
  texttable binding;
  binding.header = {"product", "adds", "made", "used", "stock", "net", "left"};
  for (int64_t j : priced) addrow(binding, {productname(j), figure(valuations[j])}, j);
  binding.writeto(out);

  out += "\nProducts to spare (valuation 0):\n";
  texttable spare;
  spare.header = {"product", "made", "used", "stock", "net", "left"};
  for (int64_t j : unpriced) addrow(spare, {productname(j)}, j);
  spare.writeto(out);
}

}  // namespace

// Adds to whatever `out` holds already and never clears it.
void writeexplanation(const finishedrun& run, std::string& out) {
  const modelnames& names = run.names;
  const planningproblem& p = run.problem;
  const planfigures& f = run.figures;
  const runresult& r = run.result;
  const int64_t K = p.techniques.K();
  const int64_t T = p.techniques.T();
  auto productname = [&](int64_t j) { return shown(names.product(j)); };
  auto techniquename = [&](int64_t t) { return shown(names.technique(t)); };
  // A product's figures, in the order of kProductColumns.
  auto productcells = [&](int64_t j) {
    // The level is a ratio to the target, so a product without a positive target shows "-" there.
    return std::vector<std::string>{
        figure(p.targets[j]), figure(f.output[j]),
        p.targets[j] > 0.0f ? figure(f.level[j]) : std::string("-"),
        figure(f.stock[j]), figure(f.used[j]), figure(f.left[j]), share(f.stock[j], f.used[j])};
  };
  auto producttable = [&](const char* first) {
    texttable tt;
    // One name column and then kProductColumns, which matches the single text column that
    // texttable has by default.
    tt.header = {first};
    tt.header.insert(tt.header.end(), kProductColumns.begin(), kProductColumns.end());
    return tt;
  };
  auto addproduct = [&](texttable& tt, int64_t j) {
    // Counted before the test, so products past the cap still enter the "more" line without their
    // cells being made.
    if (++tt.total > kRowsShown) return;
    std::vector<std::string> row = {productname(j)};
    std::vector<std::string> cells = productcells(j);
    row.insert(row.end(), cells.begin(), cells.end());
    tt.rows.push_back(row);
  };

  out += '\n';
  const bool simplex = run.options.optimiser == optimiserchoice::simplex;
  const bool firstorder = run.options.optimiser == optimiserchoice::pdhg;
  // Both of these solve the linear program. What belongs to the stepwise method alone, the note on
  // equated products and the bound by the plan's valuations, is left out for them.
  const bool linear = simplex || firstorder;
  out += "Optimiser: ";
  out += optimisername(run.options.optimiser);
  out += simplex       ? " (the linear program, solved by the simplex method).\n"
         : firstorder ? " (the linear program, solved by a first-order method:\n  restarted primal-dual hybrid gradient).\n"
                      : ".\n";
  if (!run.options.lpfile.empty()) {
    // Escaped like a name, since a path may hold control bytes too.
    out += "Linear program of the planning problem: written to " + shown(run.options.lpfile) + ".\n";
  }

  const std::string steps = std::to_string(r.steps) + (r.steps == 1 ? " step" : " steps");
  const std::string equated =
      std::to_string(r.equatedproducts) + " of " + std::to_string(r.targetproducts);
  out += "How the run ended: ";
  if (firstorder) {
    const pdhgoptimum& b = run.lp.bounds;
    char gaps[96];
    std::snprintf(gaps, sizeof gaps, "%.2g (%.2g asked for)", b.gap, run.options.pdhg.gap);
    const std::string iterations = std::to_string(b.stats.iterations) +
                                   (b.stats.iterations == 1 ? " iteration" : " iterations") + ", " +
                                   std::to_string(b.stats.restarts) +
                                   (b.stats.restarts == 1 ? " restart" : " restarts");
    if (b.reached) {
      out += "the gap asked for was reached after " + iterations + ":\n  gap " + gaps + ".\n";
    } else {
      out += std::string(b.stats.stoppedbytime ? "stopped by the time limit" : "stopped by the iteration limit") +
             " after " + iterations + ",\n  before the gap asked for: gap " + gaps + ".\n";
    }
  } else if (simplex) {
    out += "certified optimum of the linear program after " + std::to_string(r.steps) +
           (r.steps == 1 ? " simplex iteration" : " simplex iterations") + "\n  (" +
           run.lp.optimum.how + ").\n";
    if (run.lp.optimum.phase2stopped) {
      const lpoptimum& o = run.lp.optimum;
      // A work limit of 0 means there was none. With a limit of 500 and 620 done, work is given as
      // the reason; with no limit, or one not passed, the iteration limit is.
      if (o.phase2worklimit > 0 && o.phase2work > o.phase2worklimit) {
        out += "  Phase 2 stopped at its limit of work, as much as phase 1 did: the plan\n"
               "  reaches the optimum level and is the best phase 2 had found, not the\n"
               "  most the stocks allow beyond it.\n";
      } else {
        out += "  Phase 2 stopped at its limit of " + std::to_string(o.phase2limit) +
               (o.phase2limit == 1 ? " iteration" : " iterations") +
               ": the plan reaches the optimum level\n  and is the best phase 2 had found, "
               "not the most the stocks allow beyond it.\n";
      }
    }
  } else if (r.targetproducts == 0) {
    // Tested before the stop reasons, as 0 of 0 equated would otherwise read as all target
    // products equated.
    out += "stopped after " + steps + "; no product has a target above 0.\n";
  } else if (r.stop == stopreason::equated && r.equatedproducts == r.targetproducts) {
    out += "all target products equated after " + steps + " (" + equated + ").\n";
  } else if (r.stop == stopreason::equated) {
    // The run can stop on the count of equated products while some of those have no target, so the
    // two counts are compared apart from the stop reason.
    out += "stopped after " + steps + " with as many products equated as have a target;\n  but only " +
           equated + " target products among them.\n";
  } else if (r.stop == stopreason::steps) {
    out += "stopped by the step limit after " + steps + ";\n  " + equated +
           " target products equated.\n";
  } else {
    out += "stopped by the step size (below 0.001) after " + steps + ";\n  " + equated +
           " target products equated.\n";
  }
  if (!linear) {
    out += "  (Equated is the run's own test: a product's output, measured relative to its\n"
           "  target, within 0.001 of the lowest, before the plan is scaled to the stocks.)\n";
  }

  int64_t backwards = 0;
  // Adds 1 for each true comparison. The count also decides whether the table of backward
  // techniques appears near the end.
  for (int64_t t = 1; t <= T; t++) backwards += p.intensities[t] < 0.0f;
  if (backwards > 0) {
    out += "Not a plan: " + std::to_string(backwards) +
           (backwards == 1 ? " technique runs" : " techniques run") +
           " at a negative intensity, backwards,\n"
           "  turning outputs into inputs; the figures below count them as they stand.\n";
  }

  // The levels that are numbers, lowest first.
  std::vector<int64_t> levels;
  for (int64_t j : f.bylevel) {
    // Dropping these keeps the ascending order of bylevel, on which the median and the highest
    // level below depend.
    if (!std::isnan(f.level[j])) levels.push_back(j);
  }
  // The other branch reads the middle and the last of `levels` without a check, so a levelproduct
  // of 0 or more must mean that at least one level is a number.
  if (f.levelproduct < 0) {
    out += "The plan's level: none, no product has a target above 0 with a level that is a number.\n";
  } else {
    const size_t n = levels.size();
    // Of five levels it takes index 2. Of four, say 1, 2, 4 and 9, it takes the mean of indices 1
    // and 2, which is 3; the sum is made in double precision.
    const double median =
        n % 2 == 1 ? static_cast<double>(f.level[levels[n / 2]])
                   : (static_cast<double>(f.level[levels[n / 2 - 1]]) +
                      static_cast<double>(f.level[levels[n / 2]])) / 2.0;
    char mediantext[64];
    std::snprintf(mediantext, sizeof mediantext, "%.6g", median);
    const int64_t highest = levels.back();
    out += "The plan's level: " + figure(f.planlevel) + ", set by " + productname(f.levelproduct) +
           (f.netbalance ? ".\n  What the plan makes less what it uses, plus the stock, is at least " +
                               figure(f.planlevel) + " x\n  the target of every product with a target.\n"
                         : ".\n  The plan makes at least " + figure(f.planlevel) +
                               " x the target of every product with a target.\n");
    out += "Median level " + std::string(mediantext) + ", highest " + figure(f.level[highest]) +
           " (" + productname(highest) + ")";
    // Guards the ratio against a plan level of 0. A highest level of 3 over a plan level of 1.2
    // gives 2.5 times.
    if (f.planlevel > 0.0f) {
      char ahead[64];
      std::snprintf(ahead, sizeof ahead, "%.3g",
                    static_cast<double>(f.level[highest]) / static_cast<double>(f.planlevel));
      out += ", " + std::string(ahead) + " times the plan's level";
    }
    out += ".\n";
  }
  // Must follow the plan's level, since its lines compare "this plan" with the optimum.
  writeoptimum(run, out);
  if (!linear) writevaluationbound(run, out);

  // The net balance has its own three tables, valuations included, in place of all the product and
  // stock tables of the other branch. The technique tables at the end come in both cases.
  if (f.netbalance) {
    writenetbalance(run, out);
  } else {
    out += "\nProducts by level, lowest first:\n";
    texttable bylevel = producttable("product");
    for (int64_t j : f.bylevel) addproduct(bylevel, j);
    bylevel.writeto(out);

    out += "\nBinding stocks (at least 99.99% used):\n";
    texttable binding = producttable("product");
    std::vector<int64_t> idle;
    for (int64_t j = 0; j <= K; j++) {
      // A stock is listed as binding or idle, not both. One that is neither binding nor positive
      // is in neither list, as it has nothing to leave idle.
      if (bindingstock(f.stock[j], f.used[j])) {
        addproduct(binding, j);
      } else if (f.stock[j] > 0.0f) {
        idle.push_back(j);
      }
    }
    binding.writeto(out);
    if (linear) writevaluations(run, out);

    out += "\nStocks left idle in part (less than 99.99% used), least used first:\n";
    // Stable, so equal shares stay in product order; a share that is not a
    // number comes last.
    auto shareof = [&](int64_t j) {
      // Only stocks above 0 enter `idle`, so this never divides by 0.
      return static_cast<double>(f.used[j]) / static_cast<double>(f.stock[j]);
    };
    std::stable_sort(idle.begin(), idle.end(), [&](int64_t a, int64_t b) {
      const double sa = shareof(a), sb = shareof(b);
      // A plain comparison is false both ways for a value that is not a number, which would make
      // it equal to all others and break the ordering the sort needs. With these tests 0.5, not a
      // number, 0.2 sorts as 0.2, 0.5, not a number.
      if (std::isnan(sa)) return false;
      if (std::isnan(sb)) return true;
      return sa < sb;
    });
    texttable idletable = producttable("product");
    for (int64_t j : idle) addproduct(idletable, j);
    idletable.writeto(out);
  }

  // The techniques whose intensity passes `at`, with the product each is
  // counted under.
  auto techniquetable = [&](auto at) {
    texttable table;
    table.header = {"technique", "product"};
    table.header.insert(table.header.end(), kProductColumns.begin(), kProductColumns.end());
    // The product's name is text as well, so the second column is aligned left with the first.
    table.textcolumns = 2;
    for (int64_t t = 1; t <= T; t++) {
      if (!at(p.intensities[t])) continue;
      // Past the cap the search through the outputs is skipped, but the count goes on.
      if (++table.total > kRowsShown) continue;
      // The product a technique is counted under: its last with an output above 0.
      int64_t made = -1;
      // The outputs of technique t are the entries from outputstart[t] up to, but not including,
      // outputstart[t + 1]. Later matches overwrite earlier ones: products 2, 5 and 7 with amounts
      // 1, 4 and 0 give 5.
      for (int64_t e = p.techniques.outputstart[t]; e < p.techniques.outputstart[t + 1]; e++) {
        if (p.techniques.outputamount[static_cast<size_t>(e)] > 0.0f) {
          made = p.techniques.outputproduct[static_cast<size_t>(e)];
        }
      }
      std::vector<std::string> row = {techniquename(t)};
      if (made < 0) {
        // Fills the product's name and all its figures with "-", 1 + 7 cells, so that the row is
        // as long as the header.
        row.insert(row.end(), 1 + kProductColumns.size(), "-");
      } else {
        row.push_back(productname(made));
        std::vector<std::string> cells = productcells(made);
        row.insert(row.end(), cells.begin(), cells.end());
      }
      table.rows.push_back(row);
    }
    table.writeto(out);
  };
  // Left out when there are none, so an ordinary plan shows no empty table of backward techniques.
  if (backwards > 0) {
    out += "\nTechniques at a negative intensity, run backwards:\n";
    techniquetable([](float x) { return x < 0.0f; });
  }
  out += "\nTechniques at 0, with the product each is counted under:\n";
  // An exact test: a technique at a tiny positive intensity is not listed, while a negative zero
  // is.
  techniquetable([](float x) { return x == 0.0f; });
}

}  // namespace ostrel
