#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/shownname.h"
#include "longtables/longtables.h"
#include "longtables/nametable.h"
#include "longtables/pendingnames.h"
#include "longtables/readamount.h"
#include "longtables/recordreader.h"

namespace ostrel {

namespace {

std::string failureline(longtableerror::kind why, const std::string& file, int64_t line,
                        const std::string& detail) {
  std::string text;
  if (why == longtableerror::kind::invalid) {
    text.append("invalid model: ").append(file);
    if (line > 0) text.append(":").append(std::to_string(line));
    text.append(": ").append(detail);
    return text;
  }
  text.append("error opening or parsing file ").append(file);
  if (line > 0) text.append(": line ").append(std::to_string(line));
  if (!detail.empty()) text.append(": ").append(detail);
  return text;
}

[[noreturn]] void unreadable(const recordreader& r, const std::string& what) {
  throw longtableerror(longtableerror::kind::unreadable, r.name(), r.line(), what);
}

[[noreturn]] void invalid(const recordreader& r, const std::string& what) {
  throw longtableerror(longtableerror::kind::invalid, r.name(), r.line(), what);
}

bool samename(std::string_view field, std::string_view name) {
  if (field.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = field[i] >= 'A' && field[i] <= 'Z' ? static_cast<char>(field[i] + 32) : field[i];
    if (c != name[i]) return false;
  }
  return true;
}

// Reads the header row, which must name `names` (in any order, in any
// case), and gives the position of each.
std::vector<size_t> readheader(recordreader& r, std::vector<std::string_view>& fields,
                               std::initializer_list<const char*> names) {
  std::string list;
  for (const char* n : names) {
    if (!list.empty()) list += ',';
    list += n;
  }
  if (!r.next(fields)) unreadable(r, "no header row; it must name the columns " + list);
  std::vector<size_t> at;
  for (const char* n : names) {
    size_t k = 0;
    while (k < fields.size() && !samename(fields[k], n)) ++k;
    if (k == fields.size() || fields.size() != names.size()) {
      unreadable(r, "the header row must name the columns " + list +
                        " (wide tables are read without --tables=long)");
    }
    at.push_back(k);
  }
  return at;
}

void requirefields(const recordreader& r, const std::vector<std::string_view>& fields, size_t n) {
  if (fields.size() != n) {
    unreadable(r, "the row has " + std::to_string(fields.size()) + " fields, not " +
                      std::to_string(n));
  }
}

float amount(const recordreader& r, std::string_view text, const char* column) {
  float value;
  switch (readamount(text, value)) {
    case amountread::ok: return value;
    case amountread::notnumber:
      unreadable(r, std::string("the ") + column + " amount " + shownname(text) +
                        " is not a decimal number");
    case amountread::negative:
      invalid(r, std::string("the ") + column + " amount " + shownname(text) + " is negative");
    case amountread::nonfinite:
      invalid(r, std::string("the ") + column + " amount " + shownname(text) + " is not finite");
  }
  return value;
}

std::string_view requirename(const recordreader& r, std::string_view name, const char* what) {
  if (name.empty()) invalid(r, std::string("a ") + what + " with an empty name");
  return name;
}

// The stock file: the products, in order, and their stocks.
void readstocks(recordreader& r, nametable& products, std::vector<float>& stocks) {
  std::vector<std::string_view> fields;
  const std::vector<size_t> at = readheader(r, fields, {"product", "stock"});
  std::vector<int64_t> lines;
  pendingnames adds(products, [&](const pendingname& p) {
    bool added;
    const int64_t j = products.add(p.key, p.name(), added);
    if (!added) {
      throw longtableerror(longtableerror::kind::invalid, r.name(), p.line,
                           "product " + shownname(p.name()) + " is listed twice (also on line " +
                               std::to_string(lines[static_cast<size_t>(j)]) + ")");
    }
    lines.push_back(p.line);
  });
  try {
    while (r.next(fields)) {
      requirefields(r, fields, 2);
      adds.push(requirename(r, fields[at[0]], "product"), r.line(), 0);
      stocks.push_back(amount(r, fields[at[1]], "stock"));
    }
  } catch (const longtableerror&) {
    adds.flush();
    throw;
  }
  adds.flush();
}

int32_t findproduct(const recordreader& r, const nametable& products, std::string_view name,
                    const std::string& stockfile) {
  const int64_t j = products.find(requirename(r, name, "product"));
  if (j < 0) invalid(r, "product " + shownname(name) + " is not in the stock file " + stockfile);
  return static_cast<int32_t>(j);
}

void readtargets(recordreader& r, const nametable& products, const std::string& stockfile,
                 std::vector<float>& targets) {
  std::vector<std::string_view> fields;
  const std::vector<size_t> at = readheader(r, fields, {"product", "target"});
  targets.assign(static_cast<size_t>(products.size()), 0.0f);
  std::vector<int64_t> lines(static_cast<size_t>(products.size()), 0);
  while (r.next(fields)) {
    requirefields(r, fields, 2);
    const size_t j = static_cast<size_t>(findproduct(r, products, fields[at[0]], stockfile));
    if (lines[j] != 0) {
      invalid(r, "product " + shownname(fields[at[0]]) + " is listed twice (also on line " +
                     std::to_string(lines[j]) + ")");
    }
    lines[j] = r.line();
    targets[j] = amount(r, fields[at[1]], "target");
  }
}

// One row of the technique file.  While the file is read, `technique` is
// the row's run: the rows that follow one another with one technique name.
struct row {
  int32_t technique;
  int32_t product;
  float uses;
  float makes;
};

// The line each row of the technique file begins on, kept as the rows
// where the lines stop going up by one a row (after an empty line or a
// line end inside quotes).
class rowlines {
 public:
  void add(size_t row, int64_t line) {
    if (marks_.empty() || line != marks_.back().line + static_cast<int64_t>(row - marks_.back().row)) {
      marks_.push_back({row, line});
    }
  }
  // REQUIRES: row was added.
  int64_t lineof(size_t row) const {
    auto m = std::upper_bound(marks_.begin(), marks_.end(), row,
                              [](size_t r, const mark& x) { return r < x.row; });
    --m;
    return m->line + static_cast<int64_t>(row - m->row);
  }

 private:
  struct mark {
    size_t row;
    int64_t line;
  };
  std::vector<mark> marks_;
};

// What readtechniques learns of its rows on the way.
struct rowsummary {
  bool grouped = true;  // each technique's rows follow one another
  size_t outputs = 0;   // rows whose makes amount is above 0
  size_t inputs = 0;    // rows whose uses amount is above 0
};

rowsummary readtechniques(recordreader& r, const nametable& products, const std::string& stockfile,
                          nametable& techniques, std::vector<row>& rows, rowlines& lines) {
  rowsummary summary;
  std::vector<std::string_view> fields;
  const std::vector<size_t> at = readheader(r, fields, {"technique", "product", "uses", "makes"});
  // Rows take 20 bytes or more (a short name each, two amounts, commas and
  // a line end): room for that many is asked for once, and only what is
  // used is ever touched.
  rows.reserve(static_cast<size_t>(r.sizehint() / 20));
  // Most models have about as many techniques as products.
  techniques.reserve(products.size());
  // A technique's rows usually follow one another: each run of them is
  // looked up once, as a run, and its rows numbered after it below.
  std::vector<int32_t> runtechnique;
  std::string last;
  pendingnames techniqueadds(techniques, [&](const pendingname& p) {
    bool added;
    runtechnique[p.index] = static_cast<int32_t>(techniques.add(p.key, p.name(), added));
  });
  pendingnames productfinds(products, [&](const pendingname& p) {
    const int64_t j = products.find(p.key, p.name());
    if (j < 0) {
      throw longtableerror(longtableerror::kind::invalid, r.name(), p.line,
                           "product " + shownname(p.name()) + " is not in the stock file " + stockfile);
    }
    // A row whose amounts failed was never kept.
    if (p.index < rows.size()) rows[p.index].product = static_cast<int32_t>(j);
  });
  try {
    while (r.next(fields)) {
      requirefields(r, fields, 4);
      const std::string_view name = fields[at[0]];
      if (runtechnique.empty() || name != last) {
        techniqueadds.push(requirename(r, name, "technique"), r.line(), runtechnique.size());
        runtechnique.push_back(-1);
        last.assign(name);
      }
      productfinds.push(requirename(r, fields[at[1]], "product"), r.line(), rows.size());
      const float uses = amount(r, fields[at[2]], "uses");
      const float makes = amount(r, fields[at[3]], "makes");
      summary.outputs += makes > 0.0f;
      summary.inputs += uses > 0.0f;
      rows.push_back({static_cast<int32_t>(runtechnique.size() - 1), -1, uses, makes});
      lines.add(rows.size() - 1, r.line());
    }
  } catch (const longtableerror&) {
    productfinds.flush();
    throw;
  }
  productfinds.flush();
  techniqueadds.flush();
  // Runs that each begin a technique of their own are numbered as their
  // techniques already, and then each technique's rows are one run.  A
  // technique seen again in a later run has a lower number than the run
  // before it, so otherwise the rows are not grouped.
  for (size_t k = 0; k < runtechnique.size() && summary.grouped; ++k) {
    summary.grouped = runtechnique[k] == static_cast<int32_t>(k);
  }
  if (!summary.grouped) {
    for (row& x : rows) x.technique = runtechnique[static_cast<size_t>(x.technique)];
  }
  return summary;
}

// The rows in technique order, keeping file order within each: a counting
// sort by technique.
std::vector<size_t> groupbytechnique(const std::vector<row>& rows, int64_t techniques) {
  std::vector<size_t> start(static_cast<size_t>(techniques) + 1, 0);
  for (const row& x : rows) ++start[static_cast<size_t>(x.technique) + 1];
  for (size_t t = 1; t < start.size(); ++t) start[t] += start[t - 1];
  std::vector<size_t> order(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) order[start[static_cast<size_t>(rows[k].technique)]++] = k;
  return order;
}

}  // namespace

longtableerror::longtableerror(kind w, const std::string& f, int64_t l, const std::string& detail)
    : std::runtime_error(failureline(w, f, l, detail)), why(w), file(f), line(l) {}

namespace {

longmodel readfrom(recordreader& techniquefile, recordreader& targetfile, recordreader& stockfile) {
  nametable products;
  longmodel m;
  readstocks(stockfile, products, m.stocks);
  readtargets(targetfile, products, stockfile.name(), m.targets);
  nametable techniques;
  std::vector<row> rows;
  rowlines lines;
  const rowsummary summary =
      readtechniques(techniquefile, products, stockfile.name(), techniques, rows, lines);
  const int64_t t_count = techniques.size();
  std::vector<size_t> order;
  if (!summary.grouped) order = groupbytechnique(rows, t_count);
  // The k-th row in technique order.
  const auto nth = [&](size_t k) { return summary.grouped ? k : order[k]; };

  model& a = m.amounts;
  a.techniques = t_count;
  a.outputproduct.reserve(summary.outputs);
  a.outputamount.reserve(summary.outputs);
  a.inputproduct.reserve(summary.inputs);
  a.inputamount.reserve(summary.inputs);
  // Technique numbers run from 1: the entries of technique t + 1 end at
  // start[t + 2].
  a.outputstart.assign(static_cast<size_t>(t_count) + 2, 0);
  a.inputstart.assign(static_cast<size_t>(t_count) + 2, 0);
  // Each technique's rows are sorted by product as keys (the product, then
  // the row's place among the technique's rows, which is file order); a
  // pair listed twice is then side by side, and of all such pairs the one
  // whose second row comes first in the file is named.
  std::vector<uint64_t> keys;
  constexpr uint64_t kPlace = 0xffffffffull;
  size_t twicefirst = 0, twicesecond = 0;
  int64_t twiceline = 0;  // 0 while no pair is listed twice
  size_t i = 0;
  for (int64_t t = 0; t < t_count; ++t) {
    const size_t first = i;
    while (i < rows.size() && rows[nth(i)].technique == t) ++i;
    // Products are numbered below 2^32, so a technique of more rows lists a
    // pair twice, and would be larger than memory holds.
    if (i - first > kPlace) throw std::bad_alloc();
    keys.clear();
    for (size_t k = first; k < i; ++k) {
      keys.push_back(static_cast<uint64_t>(static_cast<uint32_t>(rows[nth(k)].product)) << 32 |
                     (k - first));
    }
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k < keys.size(); ++k) {
      const size_t at = nth(first + static_cast<size_t>(keys[k] & kPlace));
      const row& x = rows[at];
      if (k + 1 < keys.size() && keys[k + 1] >> 32 == keys[k] >> 32) {
        const size_t next = nth(first + static_cast<size_t>(keys[k + 1] & kPlace));
        const int64_t line = lines.lineof(next);
        if (twiceline == 0 || line < twiceline) {
          twicefirst = at;
          twicesecond = next;
          twiceline = line;
        }
      }
      if (x.makes > 0.0f) {
        a.outputproduct.push_back(x.product);
        a.outputamount.push_back(x.makes);
      }
      if (x.uses > 0.0f) {
        a.inputproduct.push_back(x.product);
        a.inputamount.push_back(0.0f - x.uses);  // stored negated
      }
    }
    a.outputstart[static_cast<size_t>(t) + 2] = static_cast<int64_t>(a.outputproduct.size());
    a.inputstart[static_cast<size_t>(t) + 2] = static_cast<int64_t>(a.inputproduct.size());
  }
  if (twiceline != 0) {
    const row& x = rows[twicesecond];
    throw longtableerror(longtableerror::kind::invalid, techniquefile.name(), twiceline,
                         "technique " + shownname(techniques.name(x.technique)) + " lists product " +
                             shownname(products.name(x.product)) + " twice (also on line " +
                             std::to_string(lines.lineof(twicefirst)) + ")");
  }
  std::vector<row>().swap(rows);
  m.techniques = techniques.takenames();
  m.products = products.takenames();
  a.products = static_cast<int64_t>(m.products.size());
  return m;
}

}  // namespace

longmodel readlongtables(const std::string& techniquefile, const std::string& targetfile,
                         const std::string& stockfile) {
  // Opened in the order of the command line, so that of files that cannot
  // be opened the first is named; read stocks first.
  recordreader techniques(techniquefile);
  recordreader targets(targetfile);
  recordreader stocks(stockfile);
  return readfrom(techniques, targets, stocks);
}

longmodel readlongbytes(std::string_view techniques, std::string_view targets,
                        std::string_view stocks, const std::string& techniquename,
                        const std::string& targetname, const std::string& stockname) {
  recordreader s(stocks, stockname);
  recordreader g(targets, targetname);
  recordreader t(techniques, techniquename);
  return readfrom(t, g, s);
}

}  // namespace ostrel
