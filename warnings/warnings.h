// Warnings on standard error about input that is read differently from how
// it looks.  Standard output and the exit status never depend on them.
#ifndef OSTREL_WARNINGS_WARNINGS_H_
#define OSTREL_WARNINGS_WARNINGS_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/shownname.h"
#include "csvfilereader/csvfilereader.h"
#include "pdhg/pdhg.h"
#include "setup/modelnames.h"

namespace ostrel {

struct csvtable;
struct planningproblem;
struct planfigures;

// Warning lines waiting for standard error.  Of each kind at most
// kWarningsShown lines are kept; the rest are counted, and one line says how
// many more there were.
class warninglog {
 public:
  enum class kind { misreadnumber, misreadname, names, starved, zerooutput, negativeintensity, gap };
  static constexpr size_t kKinds = 7;
  static constexpr int64_t kWarningsShown = 10;

  // Whether a further line of kind `k` would be kept.
  bool room(kind k) const { return shown_[index(k)] < kWarningsShown; }
  // Adds `line` (without the "ostrel: " before it or a line end), or counts
  // it when there is no more room for its kind.
  void add(kind k, const std::string& line);
  // Counts `n` lines of kind `k` that were never made, there being no room.
  void addunshown(kind k, int64_t n) { unshown_[index(k)] += n; }
  // Writes the kept lines, then a line per kind with lines not shown, and
  // empties the log (its counts per kind carry on).
  void writeto(std::FILE* f);

 private:
  static size_t index(kind k) { return static_cast<size_t>(k); }
  std::vector<std::string> lines_;
  int64_t shown_[kKinds] = {};
  int64_t unshown_[kKinds] = {};
};

// A header as the report would write it, less a carriage return that a
// Windows line end leaves on the last header of a row: the name two
// headers are compared by.
std::string headername(const csvtree& tree, cellref c);

// Body cells of the tables that are numbers written so that they read as
// text, and so as 0: where each is and what to write instead.
void warnmisreadnumbers(const std::vector<const csvtable*>& tables, warninglog& log);

// Header cells of the tables (product and technique names) that are numbers
// because their field begins with a digit, and that the report so writes
// otherwise than the file does: where each is, what it became, and that
// quotes keep it a name.
void warnmisreadnames(const std::vector<const csvtable*>& tables, warninglog& log);

// Two products (row headers of the technique table's first half), or two
// techniques (its column headers), that the report would write with one
// name: the first such pair of each, and how many more names repeat one
// before them.  Empty names name nothing and are not compared.
void warnsharednames(const csvtable& techniquetable, warninglog& log);

// The first column header of the target table, and of the resource table,
// that differs from the name of the product in its position; and a
// technique table with an odd number of data rows.
void warnnamesdisagree(const csvtable& techniquetable, const csvtable& targettable,
                       const csvtable& resourcetable, warninglog& log);

// After a failed initial search: every product in `starved` and, where it is
// certain, why it could get no output.  When `starved` is not from the
// search's last attempt (it ended early), only the products whose reason is
// certain are named.
void warnstarvedproducts(const modelnames& names, const planningproblem& problem,
                         const std::vector<int64_t>& starved, bool lastattempt, warninglog& log);

// After a complete run: every product with a target above 0 of which the
// plan makes nothing (its output in `figures` not above 0).
void warnzerooutput(const modelnames& names, const planningproblem& problem,
                    const planfigures& figures, warninglog& log);

// After a complete run: every technique the plan runs at a negative
// intensity, that is backwards, turning its outputs into its inputs.
void warnnegativeintensities(const modelnames& names, const planningproblem& problem,
                             warninglog& log);

// After a run of the first-order method that a limit stopped before it
// reached the gap asked for: the gap it reached and which limit stopped it.
void warngapnotreached(const pdhgoptimum& bounds, const pdhgrequest& request, warninglog& log);

// The line that says which tables a command line of `paths` table paths
// (fewer than three) lacks, without "ostrel: " before it or a line end.
std::string missingtablesline(size_t paths);

// Says on standard error that the paths after the third are ignored, when
// there are any: one line, naming the first of them.  `args` is as
// commandline::args holds it, the program's name first.
void warnextrapaths(const std::vector<std::string>& args);

// Says where reading stopped when the reader left bytes unread for any
// reason other than byte 26 (which ends the data by design), or when a
// quoted field was never closed.
void warnparsestop(const csvtree& tree);

// Says on standard error that the header row of table `table` (1 the
// technique table, 2 the target table, 3 the resource table), read as a
// wide table, names the columns of the long table in its place, and that
// --tables=long reads those.
void warnlongheader(const csvtree& tree, int table);

// The first name of a product or technique in the technique table that holds
// UTF-8, which the report writes as two characters per byte: that the long
// tables keep a name's bytes.
void warnutf8names(const csvtable& techniquetable, warninglog& log);

}  // namespace ostrel

#endif  // OSTREL_WARNINGS_WARNINGS_H_
