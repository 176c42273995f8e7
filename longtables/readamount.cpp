#include "longtables/readamount.h"

#include <cmath>
#include <cstddef>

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

}  // namespace

amountread readamount(std::string_view text, float& value) {
  value = 0.0f;
  if (text.empty()) return amountread::ok;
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
