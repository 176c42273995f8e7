// Numbers written in a way the reader takes as text.
#include "csvfilereader/csvfilereader.h"
#include "csvfilereader/numberconversion.h"

#include <string>

namespace ostrel {

namespace {

bool isdigitbyte(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool findmisreadnumber(std::string_view text, misreadnumber& found) {
  // Trailing blanks and carriage returns: a bare last field of a line with a
  // Windows line end keeps its carriage return.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\r')) --end;
  size_t i = 0;
  while (i < end && text[i] == ' ') ++i;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  // What is left must read whole as a number once a leading point has a 0
  // before it.  A text holds at most 255 bytes.
  char number[256 + 1];
  size_t length = 0;
  if (i < end && text[i] == '.') number[length++] = '0';
  text.copy(number + length, end - i, i);
  length += end - i;
  if (length == 0 || !isdigitbyte(number[0])) return false;
  float value = 0.0f;
  if (numberlength(number, length, value) != length || value == 0.0f) return false;
  found.value = negative ? -value : value;
  found.negative = negative;
  found.written.assign(number, length);
  return true;
}

}  // namespace ostrel
