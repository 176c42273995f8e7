// Conversion of a numeric field's bytes to a single-precision number.
#ifndef OSTREL_CSVFILEREADER_NUMBERCONVERSION_H_
#define OSTREL_CSVFILEREADER_NUMBERCONVERSION_H_

#include <cstddef>

namespace ostrel {

// The value of the longest prefix of text[0..length) that forms a number, as
// the C library's strtof reads it in the "C" locale (decimal or 0x hex form,
// correctly rounded; infinity beyond the float range, a denormal or zero below
// it); 0 when no prefix forms a number.  Independent of the process locale.
float convertnumber(const char* text, size_t length);

// How many bytes the longest prefix of text[0..length) that forms a number
// takes, by the same rule as convertnumber, with its value in `value`; 0 when
// no prefix forms one.
size_t numberlength(const char* text, size_t length, float& value);

// The same through strtof itself: the plain form convertnumber must equal.
float convertnumberslow(const char* text, size_t length);

}  // namespace ostrel

#endif  // OSTREL_CSVFILEREADER_NUMBERCONVERSION_H_
