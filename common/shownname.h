// A name as a message shows it.
#ifndef OSTREL_COMMON_SHOWNNAME_H_
#define OSTREL_COMMON_SHOWNNAME_H_

#include <string>
#include <string_view>

namespace ostrel {

// `name` between single quotes, each control byte written as an escape
// (\r, \n, \t or \xNN) so that the message stays one line.
std::string shownname(std::string_view name);

}  // namespace ostrel

#endif  // OSTREL_COMMON_SHOWNNAME_H_
