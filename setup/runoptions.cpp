/*
 * Maps each optimiser to its name; elvards leaves the switch, so the final return also covers
 * unlisted values.
 */
#include "setup/runoptions.h"

namespace ostrel {

const char* optimisername(optimiserchoice o) {
  switch (o) {
    case optimiserchoice::ostrels:
      return "ostrels";
    case optimiserchoice::simplex:
      return "simplex";
    case optimiserchoice::pdhg:
      return "pdhg";
    case optimiserchoice::elvards:
      break;
  }
  return "elvards";
}

}  // namespace ostrel
