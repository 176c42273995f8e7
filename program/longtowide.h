// Loading long tables into the wide tables today's set-up takes.
//
// Until the model is held by its nonzeros, a model read from long tables is
// handed to the set-up as the three wide tables that give the same arrays
// and the same names: the technique table is made dense, so this serves
// models whose dense table fits the wide reader's size limit.
#ifndef OSTREL_PROGRAM_LONGTOWIDE_H_
#define OSTREL_PROGRAM_LONGTOWIDE_H_

#include <string>
#include <vector>

#include "setup/csvtable.h"

namespace ostrel {

// Reads the long tables named by command-line arguments 1 to 3 (a missing
// argument gives the empty path) into three wide tables.  Throws
// longtableerror as readlongtables does; notenoughmemory when the dense
// table would reach the wide reader's size limit; longtableerror
// (unreadable) for a name the wide tables cannot hold (longer than 255
// characters, or not UTF-8 of characters below 256).
void loadlongtables(const std::vector<std::string>& args, csvtable& techniquetable,
                    csvtable& targettable, csvtable& resourcetable);

}  // namespace ostrel

#endif  // OSTREL_PROGRAM_LONGTOWIDE_H_
