/*
 * Shows a solve's iteration count on the progress line through a Clp event handler. Clp clones the
 * handler passed to it, so the local one may end with the call. The clone keeps bare pointers to
 * the model and to `what`, so both must outlive the solves that report.
 */
#include "simplex/reportiterations.h"

#include <ClpEventHandler.hpp>
#include <ClpSimplex.hpp>

#include <string>

#include "common/progress.h"

namespace ostrel {

namespace {

class iterationevents : public ClpEventHandler {
 public:
  iterationevents(ClpSimplex& model, const char* what, int64_t before)
      : ClpEventHandler(&model), solver_(&model), what_(what), before_(before) {}
  ClpEventHandler* clone() const override { return new iterationevents(*this); }
  int event(Event which) override {
    if (which == endOfIteration) {
      // The text is built only when progressdue gives a reporter.
      if (progressreporter* p = progressdue()) {
        p->show(std::string(what_) + ": iteration " +
                std::to_string(before_ + solver_->numberIterations()));
      }
    }
    return ClpEventHandler::event(which);
  }

 private:
  ClpSimplex* solver_;
  const char* what_;
  int64_t before_;
};

}  // namespace

void reportiterations(ClpSimplex& model, const char* what, int64_t before) {
  if (!progressinstalled()) return;
  const iterationevents events(model, what, before);
  model.passInEventHandler(&events);
}

}  // namespace ostrel
