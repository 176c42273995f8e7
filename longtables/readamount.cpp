#include "longtables/readamount.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "csvfilereader/numberconversion.h"

namespace ostrel {

namespace {

// The wide reader converts a numeric field's first this many bytes.
constexpr size_t kNumberBytes = 80;

bool isdigit(char c) { return c >= '0' && c <= '9'; }

// Whether `text` is a decimal number as the header describes it.
bool isdecimal(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && isdigit(text[i])) ++i;
  if (i == 0) return false;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && isdigit(text[i])) ++i;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < n && isdigit(text[i])) ++i;
    if (i == digits) return false;
  }
  return i == n;
}

bool isnonfiniteword(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 8) return false;
  const char* words[] = {"inf", "nan", "infinity"};
  for (const char* w : words) {
    std::string_view word(w);
    if (word.size() != text.size()) continue;
    bool same = true;
    for (size_t i = 0; i < word.size(); ++i) same = same && (text[i] | 0x20) == word[i];
    if (same) return true;
  }
  return false;
}

float convert(std::string_view text) {
  return convertnumber(text.data(), text.size() < kNumberBytes ? text.size() : kNumberBytes);
}

// 10^k for k = 0..10, each exact as a float (5^10 < 2^24).
constexpr float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

}  // namespace

bool readsimpleamount(std::string_view text, float& value) {
  // Digits, optionally a point and digits, at most 7 digits in all and at
  // most 10 after the point: the digits as a whole number m are below 2^24
  // and 10^k is exact, so m / 10^k, one correctly rounded division of two
  // exact floats, is the decimal's value correctly rounded, which is what
  // convertnumber gives.  Anything else is left to readamount's plain path.
  uint32_t m = 0;
  int digits = 0;
  int after = -1;  // digits after the point; -1 before a point
  size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      m = m * 10 + static_cast<uint32_t>(c - '0');
      if (++digits > 7) return false;
      if (after >= 0) ++after;
    } else if (c == '.' && after < 0 && i > 0) {
      after = 0;
    } else {
      return false;
    }
  }
  if (digits == 0 || after > 10) return false;
  value = static_cast<float>(m) / kPowersOfTen[after < 0 ? 0 : after];
  return true;
}

amountread readamount(std::string_view text, float& value) {
  value = 0.0f;
  if (text.empty()) return amountread::ok;
  if (readsimpleamount(text, value)) return amountread::ok;
  if (isdecimal(text)) {
    value = convert(text);
    return std::isfinite(value) ? amountread::ok : amountread::nonfinite;
  }
  if (text[0] == '-' && isdecimal(text.substr(1))) {
    const float magnitude = convert(text.substr(1));
    if (magnitude == 0.0f) return amountread::ok;
    return std::isfinite(magnitude) ? amountread::negative : amountread::nonfinite;
  }
  if (isnonfiniteword(text)) return amountread::nonfinite;
  return amountread::notnumber;
}

}  // namespace ostrel
