// What a long run is doing, for a person watching it.  Library code reports
// through the one reporter the program entry installs; with none installed
// (tests, the fuzzers, a run whose standard error is no terminal) a report
// costs one load and one test, and nothing a report does changes the run.
#ifndef OSTREL_COMMON_PROGRESS_H_
#define OSTREL_COMMON_PROGRESS_H_

#include <string>

namespace ostrel {

class progressreporter {
 public:
  virtual ~progressreporter() = default;
  // Whether a line shown now would be seen: callers make the line only then.
  virtual bool due() = 0;
  // Shows `line` (one short line, no line end) in place of the last.
  virtual void show(const std::string& line) = 0;
};

// Installs `reporter` (null for none) for the whole process.
void setprogress(progressreporter* reporter);

// Whether a reporter is installed: for a hook that costs something to set
// up, such as a handler passed to a solver, to be set up only then.
bool progressinstalled();

// The reporter installed, when a line is due; else null.  Use as
//   if (progressreporter* p = progressdue()) p->show(...);
progressreporter* progressdue();

}  // namespace ostrel

#endif  // OSTREL_COMMON_PROGRESS_H_
