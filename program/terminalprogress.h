// The progress line on standard error while it is a terminal.
#ifndef OSTREL_PROGRAM_TERMINALPROGRESS_H_
#define OSTREL_PROGRAM_TERMINALPROGRESS_H_

#include <chrono>
#include <string>

#include "common/progress.h"

namespace ostrel {

// Shows the reports of a run that has taken longer than kQuietSeconds, at
// most one every kRedrawSeconds, on one line of standard error that each
// rewrites; nothing when standard error is not a terminal.
class terminalprogress : public progressreporter {
 public:
  static constexpr double kQuietSeconds = 2.0;
  static constexpr double kRedrawSeconds = 0.1;

  terminalprogress();
  // Whether standard error is a terminal: otherwise the reporter shows nothing.
  bool terminal() const { return terminal_; }
  bool due() override;
  void show(const std::string& line) override;
  // Clears the line, if one was shown, so that what follows starts clean.
  void clear();

 private:
  using clock = std::chrono::steady_clock;
  bool terminal_ = false;
  bool shown_ = false;
  clock::time_point start_;
  clock::time_point last_;
};

}  // namespace ostrel

#endif  // OSTREL_PROGRAM_TERMINALPROGRESS_H_
