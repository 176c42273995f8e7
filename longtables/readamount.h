// An amount field of the long tables.
#ifndef OSTREL_LONGTABLES_READAMOUNT_H_
#define OSTREL_LONGTABLES_READAMOUNT_H_

#include <string_view>

namespace ostrel {

enum class amountread {
  ok,         // `value` holds it (0 for an empty field)
  notnumber,  // not a decimal number
  negative,   // a minus sign before a decimal number whose value is not 0
  nonfinite,  // beyond the float range, or written as inf or nan
};

// Reads `text`: empty, or digits, then optionally a point and digits, then
// optionally e or E, a sign and digits.  The value is what the wide tables'
// reader gives the same field: the number of its first 80 bytes, rounded to
// the nearest float.  A minus sign before such a number, and the words inf,
// infinity and nan (any case, any sign), are read to say what is wrong.
amountread readamount(std::string_view text, float& value);

// The fast path of readamount: true, with the same `value`, for a text of
// digits with at most one point after the first, at most 7 digits in all
// and at most 10 after the point; false, reading nothing, for any other.
bool readsimpleamount(std::string_view text, float& value);

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_READAMOUNT_H_
