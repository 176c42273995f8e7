// The solver's message handler that says nothing: standard output holds
// only the report.
#ifndef OSTREL_SIMPLEX_SILENTHANDLER_H_
#define OSTREL_SIMPLEX_SILENTHANDLER_H_

#include <CoinMessageHandler.hpp>

namespace ostrel {

class silenthandler : public CoinMessageHandler {
 public:
  int print() override { return 0; }
  CoinMessageHandler* clone() const override { return new silenthandler(*this); }
};

}  // namespace ostrel

#endif  // OSTREL_SIMPLEX_SILENTHANDLER_H_
