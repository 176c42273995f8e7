/*
 * Keeps one process-wide pointer without owning it: a reporter must outlive its installation or be
 * replaced by null.
 */
#include "common/progress.h"

namespace ostrel {

namespace {

progressreporter* installed = nullptr;

}  // namespace

void setprogress(progressreporter* reporter) { installed = reporter; }

bool progressinstalled() { return installed != nullptr; }

progressreporter* progressdue() {
  return installed != nullptr && installed->due() ? installed : nullptr;
}

}  // namespace ostrel
