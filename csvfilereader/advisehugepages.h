// Huge pages for the reader's large, once-written memory blocks.
#ifndef OSTREL_CSVFILEREADER_ADVISEHUGEPAGES_H_
#define OSTREL_CSVFILEREADER_ADVISEHUGEPAGES_H_

#include <cstddef>

namespace ostrel {

// Asks the kernel to back the 2 MiB-aligned part of [data, data + bytes) with
// huge pages.  Only advice: where the kernel declines, nothing changes.
void advisehugepages(const void* data, size_t bytes);

}  // namespace ostrel

#endif  // OSTREL_CSVFILEREADER_ADVISEHUGEPAGES_H_
