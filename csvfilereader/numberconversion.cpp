#include "csvfilereader/numberconversion.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <string>
#include <system_error>

namespace ostrel {

namespace {

bool isdigitbyte(char c) { return c >= '0' && c <= '9'; }

bool ishexdigitbyte(char c) {
  return isdigitbyte(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The "C" locale, made once: strtof_l under it reads a point as the decimal
// separator whatever the process locale says.
locale_t clocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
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

// Fast path: std::from_chars is correctly rounded and locale-free, so for a
// text that begins with a digit it gives strtof's value wherever it succeeds.
// It differs in three places, each sent elsewhere: the 0x prefix (stripped
// here and read as chars_format::hex), a 0x with no hex digit after it (strtof
// reads just the 0), and values out of the float range or below its normal
// range (result_out_of_range: strtof decides between infinity, denormal and 0).
float convertnumber(const char* text, size_t length) {
  if (length == 0 || !isdigitbyte(text[0])) return convertnumberslow(text, length);
  const char* end = text + length;
  float value = 0.0f;
  std::from_chars_result r;
  if (length >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const char* digits = text + 2;
    bool hasdigit = digits < end && (ishexdigitbyte(digits[0]) ||
                                     (digits[0] == '.' && digits + 1 < end &&
                                      ishexdigitbyte(digits[1])));
    if (!hasdigit) return 0.0f;
    r = std::from_chars(digits, end, value, std::chars_format::hex);
  } else {
    r = std::from_chars(text, end, value, std::chars_format::general);
  }
  if (r.ec != std::errc()) return convertnumberslow(text, length);
  return value;
}

}  // namespace ostrel
