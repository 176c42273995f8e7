// Loading the three input tables named on the command line.
#ifndef OSTREL_PROGRAM_RF_H_
#define OSTREL_PROGRAM_RF_H_

#include <stdexcept>
#include <string>
#include <vector>

#include "setup/csvtable.h"

namespace ostrel {

// A table could not be loaded.  what() is the whole line the program prints.
class loadfailure : public std::runtime_error {
 public:
  explicit loadfailure(const std::string& path);
  std::string path;
};

// Loads the file named by command-line argument `i` (1-based; a missing
// argument gives the empty path) into `table`.  Throws loadfailure when the
// file cannot be loaded, rangecheckerror or notenoughmemory when its body
// cannot be made into a matrix.
void rf(int i, const std::vector<std::string>& args, csvtable& table);

}  // namespace ostrel

#endif  // OSTREL_PROGRAM_RF_H_
