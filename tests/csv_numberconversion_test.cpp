// Number conversion against the C library's strtof in the "C" locale.
#include "csvfilereader/numberconversion.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace ostrel {
namespace {

// Compares convertnumber and convertnumberslow bit for bit with strtof_l on the same text. Most
// tests go through matchesstrtof, which takes the expected value from reference and runs both
// converters; their texts are fixed edge forms or come from generator, which builds them from
// random pieces. The locale handed to strtof_l belongs to reference alone, so the expected value
// stays the same when a test changes the process locale. The last test does change it, and has to
// set it back to "C" before it ends.
float reference(const std::string& text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return strtof_l(text.c_str(), nullptr, c);
}

uint32_t bits(float x) {
  // Bits are compared because == takes 0.0 and -0.0 as equal and a NaN as unequal to itself.
  uint32_t b;
  std::memcpy(&b, &x, sizeof(b));
  return b;
}

// Same bits as strtof, through both the fast and the exact path.
::testing::AssertionResult matchesstrtof(const std::string& text) {
  float want = reference(text);
  float fast = convertnumber(text.data(), text.size());
  float slow = convertnumberslow(text.data(), text.size());
  if (bits(fast) == bits(want) && bits(slow) == bits(want)) {
    return ::testing::AssertionSuccess();
  }
  char line[200];
  // %a writes a float exactly, so a difference in the last bit shows in the message.
  std::snprintf(line, sizeof(line), "strtof %a, convertnumber %a, convertnumberslow %a", want,
                fast, slow);
  return ::testing::AssertionFailure() << "\"" << text << "\": " << line;
}

TEST(NumberConversion, Examples) {
  struct example {
    const char* text;
    float value;
  };
  // The longest prefix that forms a number counts: "12-14" stops at the minus, "1e+" falls back to
  // 1 for want of an exponent digit, and "0x" is just the 0. "0x1.8p1" is 1.5 times 2, so 3.
  const example examples[] = {
      {"12", 12.0f},        {"2.5e3", 2500.0f}, {"12abc", 12.0f},   {"12-14", 12.0f},
      {"0x10", 16.0f},      {"1.", 1.0f},       {"1e", 1.0f},       {"1e+", 1.0f},
      {"0x", 0.0f},         {"0x.8", 0.5f},     {"0xg", 0.0f},      {"0X1P4", 16.0f},
      {"0x1.8p1", 3.0f},    {"5x", 5.0f},       {"1 2", 1.0f},      {"1e99", INFINITY},
      {"1e-99", 0.0f},      {"7\r", 7.0f},      {"0.1", 0.1f},      {"3e38", 3e38f},
  };
  for (const example& e : examples) {
    std::string text = e.text;
    // The literal value is checked as well, so this table does not rest on strtof alone.
    EXPECT_EQ(bits(convertnumber(text.data(), text.size())), bits(e.value)) << text;
    EXPECT_TRUE(matchesstrtof(text));
  }
}

TEST(NumberConversion, OnlyTheGivenBytesCount) {
  const char text[] = "123456";
  // More digits follow the three given, so a read past the length would change the result.
  EXPECT_EQ(convertnumber(text, 3), 123.0f);
  EXPECT_EQ(convertnumber("0x1p3", 4), 1.0f);  // "0x1p": the exponent has no digit
  EXPECT_EQ(convertnumber("0x1p3", 2), 0.0f);
}

TEST(NumberConversion, FixedEdgeForms) {
  // Many of these sit on or beside a rounding tie. 16777217 lies midway between the floats
  // 16777216 and 16777218 and goes to the even one, 16777216; with a 1 far down its fraction it
  // must go up to 16777218. The integer ending in 448 is midway between the largest float and
  // 2^128 and becomes infinity, while the one ending in 447 stays finite. 0x1p-150 is half the
  // smallest denormal and ties to 0.
  const char* forms[] = {
      "0", "00000000000000000000000000000000000000000001", "0.000", "0e99999999", "1e99999999",
      "1e-99999999", "0x1p99999", "0x1p-99999", "0x.", "0x.p1", "0x1p", "0x1p-", "0x1P+",
      "0x0.0000000000000000000000000000000000000000001p0", "0xffffffffffffffffffffffp0",
      "0x1.fffffffp127", "0x1.ffffffp127", "0x1.fffffefp127", "0x1p-149", "0x1p-150",
      "0x1.0000001p-150", "0x1.8p-149", "0x1p-126", "0x0.fffffffp-126", "1e-45", "1.4e-45",
      "7.0064923216240854e-46", "7.0064923216240862e-46", "3.4028235e38", "3.4028236e38",
      "340282356779733661637539395458142568448", "340282356779733661637539395458142568447",
      "1.17549435e-38", "1.1754942e-38", "16777217", "16777217.000000000000000000001",
      "33554435", "9999999999999999999999999999999999999999999999999999999999999999999999999999999",
      "1e+38x", "1E-3", "1.5E+2,", "8\"", "0x8\n",
  };
  for (const char* f : forms) EXPECT_TRUE(matchesstrtof(f));
}

// Random numeric texts of every shape a field can take, cut at random lengths.
class generator {
 public:
  explicit generator(uint32_t seed) : rng_(seed) {}

  std::string next() {
    std::string s;
    switch (pick(6)) {
      case 0: s = decimal(); break;
      case 1: s = nearfloat(); break;
      case 2: s = hex(); break;
      case 3: s = denormal(); break;
      case 4: s = nearlimit(); break;
      default: s = decimal() + garbage(); break;
    }
    if (pick(4) == 0) s += garbage();
    // Cut it somewhere, as the 80-byte limit and field ends do.
    if (pick(3) == 0) s.resize(1 + pick(static_cast<uint32_t>(s.size())));
    return s;
  }

 private:
  // Gives 0 to n - 1. With n = 0 the unsigned n - 1 would wrap to the largest value.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

  std::string digits(uint32_t n, const char* alphabet = "0123456789") {
    std::string s;
    size_t k = std::strlen(alphabet);
    for (uint32_t i = 0; i < n; ++i) s += alphabet[pick(static_cast<uint32_t>(k))];
    return s;
  }

  std::string exponent(char letter, int lo, int hi) {
    // In ASCII a capital is 32 below its small letter, so 'e' becomes 'E' and 'p' becomes 'P'.
    std::string s(1, pick(2) ? letter : static_cast<char>(letter - 32));
    // Both ends are included: -60 and 60 give pick(121), which is 0 to 120.
    int e = lo + static_cast<int>(pick(static_cast<uint32_t>(hi - lo + 1)));
    if (e < 0) {
      s += '-';
    } else if (pick(2)) {
      s += '+';
    }
    s += std::to_string(std::abs(e));
    return s;
  }

  std::string decimal() {
    std::string s = digits(1 + pick(pick(2) ? 12 : 60));
    if (pick(2)) {
      s += '.';
      s += digits(pick(40));
    }
    if (pick(2)) s += exponent('e', -60, 60);
    return s;
  }

  // A float, or the point halfway to its neighbour, written out exactly or
  // nudged in the last digit.
  std::string nearfloat() {
    // Bit patterns 1 to 0x7f7fffff are the positive finite floats, from the smallest denormal to
    // the largest.
    uint32_t b = pick(0x7f7fffffu) + 1;
    float f;
    std::memcpy(&f, &b, sizeof(f));
    double x = f;
    // A double holds the midpoint of two neighbouring floats exactly. For the largest float the
    // neighbour is infinity, and the text "inf" is then skipped by the random test because it does
    // not start with a digit.
    if (pick(2)) x = (x + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
    char text[1200];
    std::snprintf(text, sizeof(text), pick(2) ? "%.*e" : "%.*g", 1 + static_cast<int>(pick(80)), x);
    std::string s = text;
    if (pick(3) == 0) {
      size_t e = s.find_first_of("eE");
      // The last mantissa digit stands just before the exponent letter, or at the end if there is
      // none.
      size_t last = e == std::string::npos ? s.size() - 1 : e - 1;
      // Only 1 to 8 are nudged, so the result is still a single digit.
      if (s[last] >= '1' && s[last] <= '8') s[last] = static_cast<char>(s[last] + (pick(2) ? 1 : -1));
    }
    return s;
  }

  std::string denormal() {
    // Runs from 0 through 0x00800000, the smallest normal float, so the border is covered too.
    uint32_t b = pick(0x00800001u);
    float f;
    std::memcpy(&f, &b, sizeof(f));
    double x = static_cast<double>(f);
    if (pick(2)) x = (x + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
    char text[1200];
    if (pick(2)) {
      std::snprintf(text, sizeof(text), "%.*e", static_cast<int>(pick(70)), x);
    } else {
      std::snprintf(text, sizeof(text), "%a", x);
    }
    return text;
  }

  std::string nearlimit() {
    const char* bases[] = {"3.40282", "3.4028235", "3.40282356779733", "1.17549", "1.4012984",
                           "7.00649232162408", "2.8025969"};
    // The index must stay below the number of bases; the random digits added next move the value
    // slightly above its base.
    std::string s = bases[pick(7)];
    s += digits(pick(30));
    int e = pick(2) ? 38 : -(38 + static_cast<int>(pick(9)));
    s += 'e';
    s += std::to_string(e);
    return s;
  }

  std::string hex() {
    std::string s = pick(2) ? "0x" : "0X";
    // May add no digits at all, which yields forms such as "0x" and "0x.p5".
    s += digits(pick(pick(2) ? 8 : 30), "0123456789abcdefABCDEF");
    if (pick(2)) {
      s += '.';
      s += digits(pick(20), "0123456789abcdefABCDEF");
    }
    // The range goes well past 2^-150 and 2^128, so results also underflow to 0 and overflow to
    // infinity.
    if (pick(3)) s += exponent('p', -190, 160);
    return s;
  }

  std::string garbage() {
    // Some tails extend the number instead of ending it: "12" with "E9" is 12e9, while "e+-5" adds
    // nothing.
    const char* tails[] = {"",   ".",  "e",   "e+",   "e-",   "x",    "p",  "p+",  "abc", " 1",
                           "\r", "-14", ".5", "g",   "..",   ",",    "\"", "\x1a", "0x",  "e+-5",
                           "p-+3", "P-", "E9", "p12", "e-12", ".e1", ".p1"};
    return tails[pick(sizeof(tails) / sizeof(tails[0]))];
  }

  std::mt19937 rng_;
};

TEST(NumberConversion, MatchesStrtofOnRandomTexts) {
  // A fixed seed repeats the same texts on each run with the same standard library.
  generator gen(20240611u);
  int failures = 0;
  for (int i = 0; i < 1000000 && failures < 20; ++i) {
    std::string s = gen.next();
    if (s.empty() || s[0] < '0' || s[0] > '9') continue;  // fields that reach conversion
    ::testing::AssertionResult r = matchesstrtof(s);
    if (!r) {
      ++failures;
      ADD_FAILURE() << r.message();
    }
  }
}

TEST(NumberConversion, IgnoresTheProcessLocale) {
  const char* commalocales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  const char* chosen = nullptr;
  for (const char* l : commalocales) {
    // A setlocale call that fails leaves the locale as it was, so the skip below has nothing to
    // restore.
    if (setlocale(LC_ALL, l) != nullptr) {
      chosen = l;
      break;
    }
  }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  float fast = convertnumber("2.5", 3);
  float slow = convertnumberslow("2.5", 3);
  float tiny = convertnumber("1.5e-45", 7);
  // Restored before the checks, so later tests run in "C" whatever the outcome here. Had the comma
  // been taken as the decimal point, "2.5" would have stopped at 2.
  setlocale(LC_ALL, "C");
  EXPECT_EQ(fast, 2.5f);
  EXPECT_EQ(slow, 2.5f);
  EXPECT_EQ(bits(tiny), bits(reference("1.5e-45")));
}

}  // namespace
}  // namespace ostrel
