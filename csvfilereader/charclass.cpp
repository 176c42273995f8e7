#include "csvfilereader/csvfilereader.h"

namespace ostrel {

namespace {

constexpr symbol Q = symbol::fdsym;   // double quote, 34
constexpr symbol C = symbol::fssym;   // comma, 44
constexpr symbol L = symbol::rssym;   // line feed, 10
constexpr symbol E = symbol::eofsym;  // byte 26 ends the data
constexpr symbol S = symbol::space;   // blank 32 and carriage return 13
constexpr symbol A = symbol::any;     // everything else, tab and NUL included

}  // namespace

// Written out whole so that it is complete before any code of the program runs.
const symbol charclass[256] = {
    A, A, A, A, A, A, A, A, A, A, L, A, A, S, A, A,  // 0..15
    A, A, A, A, A, A, A, A, A, A, E, A, A, A, A, A,  // 16..31
    S, A, Q, A, A, A, A, A, A, A, A, A, C, A, A, A,  // 32..47
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 48..63
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 64..79
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 80..95
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 96..111
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 112..127
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 128..143
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 144..159
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 160..175
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 176..191
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 192..207
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 208..223
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 224..239
    A, A, A, A, A, A, A, A, A, A, A, A, A, A, A, A,  // 240..255
};

}  // namespace ostrel
