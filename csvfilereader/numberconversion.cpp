#include "csvfilereader/numberconversion.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

namespace ostrel {

namespace {

bool isdigitbyte(char c) { return c >= '0' && c <= '9'; }

bool ishexdigitbyte(char c) {
  return isdigitbyte(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether byte c after a run of decimal digits can make the number more than
// that run: a further digit, a point, an exponent or the x of a hex form.
bool continuesnumber(char c) {
  return isdigitbyte(c) || c == '.' || c == 'e' || c == 'E' || c == 'x' || c == 'X';
}

// The "C" locale, made once: strtof_l under it reads a point as the decimal
// separator whatever the process locale says.
locale_t clocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// The end of the longest hexadecimal form at the start of [p, end) once its
// 0x is stripped: hex digits, an optional point and more of them (at least one
// digit in all), then a p exponent only when it has a decimal digit; p itself
// when there is no digit at all.
const char* hexformend(const char* p, const char* end) {
  const char* start = p;
  while (p < end && ishexdigitbyte(*p)) ++p;
  bool digit = p != start;
  if (p < end && *p == '.') {
    const char* fraction = ++p;
    while (p < end && ishexdigitbyte(*p)) ++p;
    digit = digit || p != fraction;
  }
  if (!digit) return start;
  if (p < end && (*p == 'p' || *p == 'P')) {
    const char* e = p + 1;
    if (e < end && (*e == '+' || *e == '-')) ++e;
    if (e < end && isdigitbyte(*e)) {
      while (e < end && isdigitbyte(*e)) ++e;
      p = e;
    }
  }
  return p;
}

}  // namespace

float convertnumberslow(const char* text, size_t length) {
  // strtof needs a terminating NUL; numeric fields are at most 80 bytes.
  char small[96];
  std::string large;
  char* copy = small;
  if (length >= sizeof(small)) {
    large.assign(text, length);
    copy = large.data();
  } else {
    for (size_t i = 0; i < length; ++i) small[i] = text[i];
    small[length] = '\0';
  }
  locale_t c = clocale();
  if (c == static_cast<locale_t>(0)) return strtof(copy, nullptr);
  return strtof_l(copy, nullptr, c);
}

size_t numberlength(const char* text, size_t length, float& value) {
  // from_chars reads the decimal forms that begin with a digit as strtof
  // does; the hex form, values it cannot give (out of range) and anything
  // else go through strtof itself.
  value = 0.0f;
  if (length > 0 && isdigitbyte(text[0]) &&
      !(length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))) {
    std::from_chars_result r = std::from_chars(text, text + length, value);
    if (r.ec == std::errc()) return static_cast<size_t>(r.ptr - text);
  }
  std::string copy(text, length);
  char* end = copy.data();
  locale_t c = clocale();
  if (c == static_cast<locale_t>(0)) {
    value = strtof(copy.c_str(), &end);
  } else {
    value = strtof_l(copy.c_str(), &end, c);
  }
  return static_cast<size_t>(end - copy.data());
}

// Fast path: std::from_chars is correctly rounded and locale-free, so for a
// text that begins with a digit it gives strtof's value wherever it succeeds.
// It differs in three places, each handled apart: the 0x prefix (stripped
// here and the hex form, measured first so that from_chars sees only a valid
// one, read as chars_format::hex), a 0x with no hex digit after it (strtof
// reads just the 0), and values out of the float range or below its normal
// range (result_out_of_range: strtof decides between infinity, denormal and 0).
float convertnumber(const char* text, size_t length) {
  if (length == 0 || !isdigitbyte(text[0])) return convertnumberslow(text, length);
  const char* end = text + length;
  // Fastest path, for whole numbers: a run of at most 7 digits that nothing
  // able to continue a number follows (no digit, point, exponent letter or
  // hex x) is below 2^24, so its value as an integer is the float exactly.
  size_t run = 0;
  uint32_t whole = 0;
  while (run < length && run < 8 && isdigitbyte(text[run])) {
    whole = whole * 10 + static_cast<uint32_t>(text[run] - '0');
    ++run;
  }
  if (run <= 7 && (run == length || !continuesnumber(text[run]))) {
    return static_cast<float>(whole);
  }
  float value = 0.0f;
  std::from_chars_result r;
  if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const char* digits = text + 2;
    const char* formend = hexformend(digits, end);
    if (formend == digits) return 0.0f;
    r = std::from_chars(digits, formend, value, std::chars_format::hex);
    if (r.ptr != formend) return convertnumberslow(text, length);
  } else {
    r = std::from_chars(text, end, value, std::chars_format::general);
  }
  if (r.ec != std::errc()) return convertnumberslow(text, length);
  return value;
}

}  // namespace ostrel
