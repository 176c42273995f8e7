// Numbers written in a way the reader takes as text.
#include "csvfilereader/csvfilereader.h"
#include "csvfilereader/numberconversion.h"

#include <string>
#include <utility>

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
  // before it.
  std::string written;
  if (i < end && text[i] == '.') written = "0";
  written.append(text.substr(i, end - i));
  if (written.empty() || !isdigitbyte(written[0])) return false;
  if (numberlength(written.data(), written.size()) != written.size()) return false;
  float value = convertnumber(written.data(), written.size());
  if (value == 0.0f) return false;
  found.value = negative ? -value : value;
  found.negative = negative;
  found.written = std::move(written);
  return true;
}

}  // namespace ostrel
