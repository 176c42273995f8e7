// Warnings on standard error about input that is read differently from how
// it looks.  Standard output and the exit status never depend on them.
#ifndef OSTREL_DRIVER_WARNINGS_H_
#define OSTREL_DRIVER_WARNINGS_H_

#include "csvfilereader/csvfilereader.h"

namespace ostrel {

// Says where reading stopped when the reader left bytes unread for any
// reason other than byte 26 (which ends the data by design), or when a
// quoted field was never closed.
void warnparsestop(const csvtree& tree);

}  // namespace ostrel

#endif  // OSTREL_DRIVER_WARNINGS_H_
