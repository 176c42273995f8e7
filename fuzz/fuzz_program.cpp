// Fuzzes the whole program on three tables cut from one input.
//
// The input is split at its first two bytes 0xFF into the technique, target
// and resource tables (a missing piece is an empty table).  Each is parsed
// from memory and loaded as the program loads a file; a piece that would not
// load (no row) ends the run, as status 2 would.  So that every run is quick,
// pieces are capped at kMaxPiece bytes and the technique table at
// kMaxTechniques columns and 2 * kMaxProducts data rows.
//
// planandreport must end with a documented status and output of the right
// shape: the six-line report for 0, else one line that begins as that
// status's message does.  Each input is planned twice: by the default
// optimiser, and by the simplex optimiser, whose report must hold no
// intensity or valuation below 0 and which may also end with status 6 (no
// certified optimum) but never with the method's status 999.  Whenever a
// run plans (status 0), the same run in JSON, whose numbers read back
// exactly, must give finite intensities and valuations whose use of every
// stock, summed in double from the tables, is within the stock: for the
// simplex optimiser exactly, for the method to the rounding the program
// allows, except where the program prints the method's plan unchecked (a
// stock of +inf, a technique run backwards).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "csvfilereader/csvfilereader.h"
#include "program/program.h"
#include "setup/csvtable.h"
#include "setup/planguards.h"
#include "setup/planningproblem.h"

namespace {

constexpr size_t kMaxPiece = 4096;
constexpr int64_t kMaxTechniques = 24;
constexpr int64_t kMaxProducts = 24;
constexpr char kCut = '\xff';
constexpr std::string_view kNoMultipliers = " trys could not find initial resolving multipliers\n";

void check(bool ok, const char* what, const std::string& out) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_program: %s\noutput:\n%s\n", what, out.c_str());
    std::abort();
  }
}

bool startswith(const std::string& s, std::string_view prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Reads one report number line: `count` items, each a comma and a number
// right-aligned in at least 12 characters, with `nonnegative` none below 0
// nor NaN; returns the position after its line end, or npos.
size_t numberline(const std::string& out, size_t at, int64_t count, bool nonnegative) {
  for (int64_t k = 0; k < count; ++k) {
    if (at >= out.size() || out[at] != ',') return std::string::npos;
    size_t end = out.find_first_of(",\n", at + 1);
    if (end == std::string::npos || end - at - 1 < 12) return std::string::npos;
    std::string item = out.substr(at + 1, end - at - 1);
    size_t lead = item.find_first_not_of(' ');
    std::string number = item.substr(lead);
    bool special = number == "inf" || number == "-inf" || number == "nan" || number == "-nan";
    size_t point = number.find('.');
    if (!special && (point == std::string::npos || number.size() - point - 1 != 5)) return std::string::npos;
    if (nonnegative && !(std::strtod(number.c_str(), nullptr) >= 0.0)) return std::string::npos;
    at = end;
  }
  if (at >= out.size() || out[at] != '\n') return std::string::npos;
  return at + 1;
}

// The six-line report; with `nonnegative` (the simplex optimiser) no
// intensity or valuation below 0 or NaN.
void checkreport(const ostrel::csvtable& techniques, const ostrel::csvtable& resources,
                 const std::string& out, bool nonnegative) {
  int64_t t = techniques.colheaders.hi();
  int64_t products = resources.data.hi2();
  std::string names = "intensities\n";
  for (int64_t k = 1; k <= t; ++k) names += "," + ostrel::headertext(techniques.tree, techniques.colheaders[k]);
  names += "\n";
  check(startswith(out, names), "the report does not begin with the technique names", out);
  size_t at = numberline(out, names.size(), t, nonnegative);
  check(at != std::string::npos, "the intensities line is malformed or holds one below 0", out);
  check(products <= techniques.rowheaders.hi(), "more valuations than product names", out);
  std::string productnames = "odvs\n";
  for (int64_t j = 1; j <= products; ++j) {
    productnames += "," + ostrel::headertext(techniques.tree, techniques.rowheaders[j]);
  }
  productnames += "\n";
  check(out.compare(at, productnames.size(), productnames) == 0, "the odvs lines are malformed", out);
  at = numberline(out, at + productnames.size(), products, nonnegative);
  check(at == out.size(), "the valuations line is malformed, holds one below 0 or is followed by more",
        out);
}

// Makes the three tables from the pieces as the program loads them (the
// technique table's body set apart and only checked).  Returns false when a
// piece would not load, or the technique table is over the caps.
bool maketables(const std::string_view (&pieces)[3], ostrel::csvtable (&tables)[3]) {
  for (int k = 0; k < 3; ++k) {
    ostrel::csvtree tree = ostrel::parsecsvbytes(
        pieces[k], "table" + std::to_string(k + 1),
        k == 0 ? ostrel::treeform::columns : ostrel::treeform::whole);
    if (tree.empty()) return false;
    if (k == 0 && (ostrel::colcount(tree) - 1 > kMaxTechniques ||
                   ostrel::rowcount(tree) - 1 > 2 * kMaxProducts + 1)) {
      return false;
    }
    try {
      ostrel::maketable(std::move(tree), tables[k],
                        k == 0 ? ostrel::tablebody::checked : ostrel::tablebody::matrix);
    } catch (const ostrel::rangecheckerror&) {
      return false;  // the program's status 201, before any planning
    } catch (const ostrel::notenoughmemory&) {
      return false;
    }
  }
  return true;
}

// Checks one run's status and output.
void checkrun(int status, bool simplex, const ostrel::csvtable (&tables)[3], const std::string& out) {
  check(!out.empty() && out.back() == '\n', "the output does not end with a line end", out);
  switch (status) {
    case ostrel::kExitOk:
      checkreport(tables[0], tables[2], out, simplex);
      break;
    case ostrel::kExitInvalidModel:
      check(startswith(out, "invalid model: "), "status 3 without its message", out);
      break;
    case ostrel::kExitNoCertifiedOptimum:
      check(simplex, "status 6 from the method", out);
      check(startswith(out, "no certified optimum: "), "status 6 without its message", out);
      break;
    case ostrel::kExitNoMemory:
      check(startswith(out, "not enough memory"), "status 4 without its message", out);
      break;
    case ostrel::kExitRangeCheck:
      check(startswith(out, "range check error"), "status 201 without its message", out);
      break;
    case ostrel::kExitNoInitialMultipliers:
      check(!simplex, "status 999 from the simplex optimiser", out);
      check(startswith(out, "after ") && out.size() > kNoMultipliers.size() &&
                out.compare(out.size() - kNoMultipliers.size(), kNoMultipliers.size(), kNoMultipliers) == 0,
            "status 999 without its message", out);
      break;
    default:
      check(false, "an undocumented status", out);
  }
  if (status != ostrel::kExitOk) {
    // One line: the message.  Names quoted in it may hold line feeds, so
    // only messages without a name are checked for a single line end.
    if (status != ostrel::kExitInvalidModel) {
      check(out.find('\n') == out.size() - 1, "the failure is more than one line", out);
    }
  }
}

// The numbers after each `key` in a JSON document, in order; NaN for null.
std::vector<double> jsonnumbers(const std::string& json, const std::string& key) {
  std::vector<double> values;
  const std::string find = "\"" + key + "\": ";
  for (size_t at = json.find(find); at != std::string::npos; at = json.find(find, at + 1)) {
    const char* p = json.c_str() + at + find.size();
    values.push_back(std::strncmp(p, "null", 4) == 0 ? std::nan("") : std::strtod(p, nullptr));
  }
  return values;
}

// The plan of a run that printed one, from the same run in JSON: finite,
// and within the stocks of the tables as set up afresh.
void checkplanwithin(const std::string_view (&pieces)[3], const ostrel::runoptions& options,
                     bool simplex) {
  ostrel::csvtable tables[3];
  if (!maketables(pieces, tables)) return;
  ostrel::runoptions json = options;
  json.format = ostrel::outputformat::json;
  std::string out;
  if (ostrel::planandreport(tables[0], tables[1], tables[2], out, nullptr, json) != ostrel::kExitOk) {
    check(false, "the JSON run did not plan", out);
  }
  ostrel::csvtable fresh[3];
  if (!maketables(pieces, fresh)) return;
  const ostrel::planningproblem problem = ostrel::setupproblem(fresh[0], fresh[1], fresh[2]);
  const ostrel::model& t = problem.techniques;
  for (int64_t j = 0; j <= t.K(); j++) {
    if (problem.resources[j] == std::numeric_limits<float>::infinity()) return;
  }
  const std::vector<double> x = jsonnumbers(out, "intensity");
  for (double v : jsonnumbers(out, "valuation")) check(std::isfinite(v), "a valuation is not finite", out);
  for (double v : x) check(std::isfinite(v), "an intensity is not finite", out);
  check(static_cast<int64_t>(x.size()) == t.T(), "the JSON run has another number of techniques", out);
  for (double v : x) {
    if (v < 0.0) return;
  }
  const size_t products = static_cast<size_t>(t.K() + 1);
  std::vector<double> used(products, 0.0), size(products, 0.0);
  std::vector<int64_t> users(products, 0);
  for (int64_t k = 1; k <= t.T(); k++) {
    for (int64_t e = t.inputstart[k]; e < t.inputstart[k + 1]; e++) {
      const double term = -static_cast<double>(t.inputamount[e]) * static_cast<float>(x[static_cast<size_t>(k - 1)]);
      const size_t j = static_cast<size_t>(t.inputproduct[e]);
      used[j] += term;
      size[j] += std::fabs(term);
      users[j]++;
    }
  }
  for (int64_t j = 0; j <= t.K(); j++) {
    const size_t i = static_cast<size_t>(j);
    const double stock = problem.resources[j];
    const double ratio = problem.targets[j] == 0.0f ? 1.0 : static_cast<double>(problem.targets[j]) / problem.targets[0];
    const double allowed = simplex ? 0.0 : ostrel::roundingallowance(users[i], stock, size[i], ratio);
    check(!(used[i] - stock > allowed), "the printed plan uses more of a stock than there is", out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::string_view pieces[3];
  for (int k = 0; k < 3; ++k) {
    size_t cut = k < 2 ? input.find(kCut) : std::string_view::npos;
    pieces[k] = input.substr(0, cut);
    input = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    if (pieces[k].size() > kMaxPiece) return 0;
  }
  // Each run takes the technique table's body, so each gets its own tables.
  for (bool simplex : {false, true}) {
    ostrel::csvtable tables[3];
    if (!maketables(pieces, tables)) return 0;
    ostrel::runoptions options;
    if (simplex) options.optimiser = ostrel::optimiserchoice::simplex;
    std::string out;
    const int status = ostrel::planandreport(tables[0], tables[1], tables[2], out, nullptr, options);
    checkrun(status, simplex, tables, out);
    if (status == ostrel::kExitOk) checkplanwithin(pieces, options, simplex);
  }
  return 0;
}
