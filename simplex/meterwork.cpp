#include "simplex/meterwork.h"

#include <ClpEventHandler.hpp>
#include <ClpFactorization.hpp>
#include <ClpSimplex.hpp>

#include <algorithm>
#include <string>

#include "common/progress.h"

namespace ostrel {

namespace {

class workevents : public ClpEventHandler {
 public:
  workevents(ClpSimplex& model, simplexwork& work, const char* what, int64_t before)
      : ClpEventHandler(&model), work_(&work), what_(what), before_(before) {}
  ClpEventHandler* clone() const override { return new workevents(*this); }
  int event(Event which) override {
    if (which == endOfIteration) {
      // The solver hands each clone the model it works on.
      work_->done += iterationwork(*model_);
      if (progressreporter* p = progressdue()) {
        p->show(std::string(what_) + ": iteration " + std::to_string(before_ + model_->numberIterations()));
      }
      if (work_->limit >= 0 && work_->done > work_->limit) return 0;
    }
    return ClpEventHandler::event(which);
  }

 private:
  simplexwork* work_;
  const char* what_;
  int64_t before_;
};

}  // namespace

int64_t iterationwork(const ClpSimplex& model) {
  int64_t w = int64_t{model.numberRows()} + model.numberColumns();
  const ClpFactorization* f = model.factorization();
  if (f != nullptr) {
    // Small programs may get a factorisation that keeps no such counts
    // (below 0 then): their rows and columns are the measure.
    w += std::max<int64_t>(f->numberElementsL(), 0) + std::max<int64_t>(f->numberElementsU(), 0) +
         std::max<int64_t>(f->numberElementsR(), 0);
    const int64_t dense = f->numberDense();
    w += dense * dense;
  }
  return w;
}

void meterwork(ClpSimplex& model, simplexwork& work, const char* what, int64_t before) {
  const workevents events(model, work, what, before);
  model.passInEventHandler(&events);
}

}  // namespace ostrel
