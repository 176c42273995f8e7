// The method's guards: targets it cannot measure in single precision,
// refused before the run, and the plan it made, checked before it is
// printed.
#ifndef OSTREL_SETUP_PLANGUARDS_H_
#define OSTREL_SETUP_PLANGUARDS_H_

#include <stdexcept>
#include <string>

#include "common/checkedarray.h"
#include "setup/modelnames.h"
#include "setup/planfigures.h"
#include "setup/planningproblem.h"

namespace ostrel {

// A model the method cannot plan in single precision.  what() is the line
// "invalid model: ...", naming the product or the technique concerned by
// the model's names.
class unplannable : public std::runtime_error {
 public:
  explicit unplannable(const std::string& line) : std::runtime_error(line) {}
};

// "product J (NAME)" and "technique T (NAME)", J counted from 1, NAME the
// model's name for it where it has one.
std::string productnamed(const modelnames& names, int64_t product);
std::string techniquenamed(const modelnames& names, int64_t technique);

// Throws unplannable, naming the first such product, when a product's
// target is not 0 and its ratio to the first product's target, formed in
// single precision as the method forms it, is not a normal float: the
// method divides the product's coefficients and stock by that ratio.
// REQUIRES: the targets have one entry per product, the first above 0 when
// there is one.
void checktargetratios(const modelnames& names, const array1<float>& targets);

// What rounding lets the method's plan use of a stock beyond its amount:
// (n + 4) x 2^-22 x (|stock| + the sum of |input x intensity|) plus
// (n + 4) x 2^-148 x max(1, |target / first target|), n the number of
// techniques with an input of the product.  The method measures each
// product in units of its target's ratio to the first (one rounding of each
// coefficient and of the stock), sums each use in single precision over at
// most n techniques (n roundings, the partial sums below the stock plus the
// use), and scales the plan to the scarcest stock (a few roundings more):
// (n + 5) roundings of 2^-24 at most, relative to the stock plus the use.
// The allowance is four times that, room for the second-order terms, and
// the second term allows for the absolute error of subnormal values in
// those units.  The example's bakery uses 20.0000003 flour of 20; it may
// use 4.8e-5 more.
double roundingallowance(int64_t users, double stock, double size, double ratio);

// Checks the method's plan as printed: the intensities and valuations in
// `problem` (single precision) and the use of every stock in `stocks` (as
// read), summed in double over the inputs of the technique array as the
// run gave it back (each coefficient within two roundings of the one read,
// which the allowance covers).  Throws unplannable at the first failure: an
// intensity that is not finite (techniques upwards), a valuation that is
// not finite (products upwards), a stock used beyond its amount by more
// than roundingallowance (products upwards), unless an intensity is below 0.
// A model with a stock of +inf (a stock without limit) is not checked: the
// method's plan of it is printed as it comes, and so is the use of the
// stocks by a plan that runs a technique backwards (ostrels).
// REQUIRES: the run is complete; targets and stocks have one entry per
// product.
void checkplan(const modelnames& names, const array1<float>& stocks,
               const planningproblem& problem);

}  // namespace ostrel

#endif  // OSTREL_SETUP_PLANGUARDS_H_
