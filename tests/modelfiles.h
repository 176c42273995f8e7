// Whole-program tests on a model written to files: the three tables as
// strings, run by the built binary, and the warnings expected of it.
#ifndef OSTREL_TESTS_MODELFILES_H_
#define OSTREL_TESTS_MODELFILES_H_

#include <string>
#include <vector>

#include "tests/processrunner.h"

namespace ostreltest {

struct model {
  std::string techniques, targets, resources;
};

// Runs the model from files named T.csv, G.csv and R.csv in `dir`.
inline processresult runmodel(const tempdir& dir, const model& m) {
  return runprocess(OSTREL_BINARY, {dir.write("T.csv", m.techniques), dir.write("G.csv", m.targets),
                                    dir.write("R.csv", m.resources)});
}

// The standard error lines expected, each given after "ostrel: " and with
// "T", "G" or "R" followed by ':' standing for that file's path.
inline std::string expectederr(const tempdir& dir, const std::vector<std::string>& lines) {
  std::string err;
  for (std::string line : lines) {
    if (line.size() > 1 && line[1] == ':' && std::string("TGR").find(line[0]) != std::string::npos) {
      line = (dir.path() / (line.substr(0, 1) + ".csv")).string() + line.substr(1);
    }
    err += "ostrel: " + line + "\n";
  }
  return err;
}

}  // namespace ostreltest

#endif  // OSTREL_TESTS_MODELFILES_H_
