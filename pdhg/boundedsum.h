// A sum in double that knows how far rounding may have taken it.
#ifndef OSTREL_PDHG_BOUNDEDSUM_H_
#define OSTREL_PDHG_BOUNDEDSUM_H_

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ostrel {

// Adds exact terms in double.  The computed sum lies within
// (n + 2) 2^-52 x (sum of |terms|) of the exact one (twice the textbook
// gamma_n, which also covers the rounding of the absolute sum); up() and
// down() step past that, and one ulp more for their own rounding.
struct boundedsum {
  double sum = 0.0;
  double absolute = 0.0;
  int64_t terms = 0;

  void add(double term) {
    sum += term;
    absolute += std::fabs(term);
    terms++;
  }
  double error() const {
    return static_cast<double>(terms + 2) * 0x1p-52 * absolute;
  }
  // A sum of zeros is exactly 0.
  double up() const;
  double down() const;
};

// The next double above x and below x: std::nextafter towards +infinity
// and -infinity, bit for bit (a not-a-number stays one, an infinity
// towards itself stays), stepped on the bits inline, as the bounds take
// a few per technique.
inline double roundup(double x) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (!(x < kInfinity)) return x + kInfinity;
  if (x == 0.0) return std::numeric_limits<double>::denorm_min();
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  return std::bit_cast<double>(x > 0.0 ? bits + 1 : bits - 1);
}
inline double rounddown(double x) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  if (!(x > -kInfinity)) return x - kInfinity;
  if (x == 0.0) return -std::numeric_limits<double>::denorm_min();
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  return std::bit_cast<double>(x > 0.0 ? bits - 1 : bits + 1);
}

inline double boundedsum::up() const { return absolute == 0.0 ? 0.0 : roundup(sum + error()); }
inline double boundedsum::down() const { return absolute == 0.0 ? 0.0 : rounddown(sum - error()); }

// a x b, a / b and a + b rounded up, and a x b rounded down; exact where
// an operand makes them so (a product with 0, a sum with 0).
inline double multiplyup(double a, double b) { return a == 0.0 || b == 0.0 ? 0.0 : roundup(a * b); }
inline double multiplydown(double a, double b) { return a == 0.0 || b == 0.0 ? 0.0 : rounddown(a * b); }
inline double divideup(double a, double b) { return a == 0.0 ? 0.0 : roundup(a / b); }
inline double addup(double a, double b) { return a == 0.0 ? b : b == 0.0 ? a : roundup(a + b); }

}  // namespace ostrel

#endif  // OSTREL_PDHG_BOUNDEDSUM_H_
