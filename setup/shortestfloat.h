// Floats written so that they read back the same.
#ifndef OSTREL_SETUP_SHORTESTFLOAT_H_
#define OSTREL_SETUP_SHORTESTFLOAT_H_

#include <string>

namespace ostrel {

// The shortest text that reads back as the same float ("25", "0.3",
// "1e-45"); "inf", "-inf" or "nan" for a value that is not finite.
std::string shortestfloat(float x);

}  // namespace ostrel

#endif  // OSTREL_SETUP_SHORTESTFLOAT_H_
