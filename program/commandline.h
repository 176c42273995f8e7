// The command line: options first, then the three table paths.
//
//   ostrel [OPTION]... TECHNIQUES TARGETS RESOURCES
//
// An argument that begins with "--" is an option until the first argument
// that does not, or until "--", which ends the options.  Values are given as
// --name=VALUE.
#ifndef OSTREL_PROGRAM_COMMANDLINE_H_
#define OSTREL_PROGRAM_COMMANDLINE_H_

#include <string>
#include <vector>

#include "setup/runoptions.h"

namespace ostrel {

// What the options ask for.  The defaults are the run without options.
struct commandline {
  bool help = false;     // --help: the usage summary, nothing else
  bool version = false;  // --version: one line, nothing else
  bool explain = false;  // --explain: a summary after the report
  outputformat format = outputformat::report;  // --format=report|json
  optimiserchoice optimiser = optimiserchoice::elvards;  // --optimiser=elvards|ostrels|simplex|pdhg
  std::string lpfile;    // --lp=FILE: where to write the linear program; empty for none
  lpbalance balance = lpbalance::stocks;  // --balance=stocks|net
  bool longtables = false;  // --tables=long: the three paths name long tables (--tables=wide)
  std::string tablesdir;  // --write-tables=DIR: where to write the model as long tables
  // --gap=G, --iterations=N, --seconds=S: when the first-order method
  // stops, only with --optimiser=pdhg; --threads=N: how many threads share
  // its products or the method's work, not with --optimiser=simplex.
  pdhgrequest pdhg;
  // The program's name, then the arguments after the options.  The table
  // paths are elements 1 to 3, as rf expects; later ones are ignored.
  std::vector<std::string> args;
};

// Reads the options of `argv` (argv[0] is the program's name) into `cl`.
// Returns false, with one line (no line end) that names the option in
// `error`, for an unknown option, a missing value, a value not allowed, an
// option of the first-order method without --optimiser=pdhg, --threads
// with --optimiser=simplex, and --balance=net with an optimiser other than
// simplex.
bool parsecommandline(const std::vector<std::string>& argv, commandline& cl, std::string& error);

// "usage: ostrel [OPTION]... TECHNIQUES TARGETS RESOURCES" with its line end.
std::string usageline();
// The usage summary --help prints, every line ended.
std::string helptext();
// "ostrel VERSION" with its line end.
std::string versionline();

}  // namespace ostrel

#endif  // OSTREL_PROGRAM_COMMANDLINE_H_
