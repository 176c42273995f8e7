// A table made from CSV text held in memory, as the program makes the target
// and resource tables from their files.
#ifndef OSTREL_TESTS_TABLEOF_H_
#define OSTREL_TESTS_TABLEOF_H_

#include <string>

#include "setup/csvtable.h"

namespace ostrel {

inline csvtable tableof(const std::string& csv) {
  csvtable table;
  maketable(parsecsvbytes(csv), table);
  return table;
}

}  // namespace ostrel

#endif  // OSTREL_TESTS_TABLEOF_H_
