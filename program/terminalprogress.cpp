#include "program/terminalprogress.h"

#include <unistd.h>

#include <cstdio>

namespace ostrel {

namespace {

// Lines are cut to this many bytes so that one never wraps on a common
// terminal, which would leave its first part behind.
constexpr size_t kMostBytes = 78;

}  // namespace

terminalprogress::terminalprogress()
    : terminal_(isatty(STDERR_FILENO) == 1), start_(clock::now()), last_(start_) {}

bool terminalprogress::due() {
  if (!terminal_) return false;
  const clock::time_point now = clock::now();
  if (std::chrono::duration<double>(now - start_).count() < kQuietSeconds) return false;
  return !shown_ || std::chrono::duration<double>(now - last_).count() >= kRedrawSeconds;
}

void terminalprogress::show(const std::string& line) {
  if (!terminal_) return;
  std::string text = "\rostrel: " + line.substr(0, kMostBytes - 8) + "\x1b[K";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
  shown_ = true;
  last_ = clock::now();
}

void terminalprogress::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace ostrel
