// Reads long tables from files and builds their model, nothing else: the
// reader's speed and peak memory on models too large for the benchmark.
//
//   readlongtool TECHNIQUES TARGETS STOCKS [ROUNDS]
//
// Prints one line per round: the seconds it took, wall and CPU (user and
// system), and the megabytes (10^6 bytes) of the three files read per
// second by each; then the process's peak resident memory in MB and the
// technique file's size in MB.
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "longtables/longtables.h"

namespace {

int64_t filesize(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: readlongtool TECHNIQUES TARGETS STOCKS [ROUNDS]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
  const double bytes = static_cast<double>(filesize(argv[1]) + filesize(argv[2]) + filesize(argv[3]));
  int64_t amounts = 0;
  for (int k = 0; k < rounds; ++k) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpustart = std::clock();
    try {
      ostrel::longmodel m = ostrel::readlongtables(argv[1], argv[2], argv[3]);
      amounts = static_cast<int64_t>(m.amounts.inputamount.size() + m.amounts.outputamount.size());
    } catch (const ostrel::longtableerror& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 3;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(std::clock() - cpustart) / CLOCKS_PER_SEC;
    std::printf("read %.3f s %.1f MB/s cpu %.3f s %.1f MB/s amounts %lld\n", s, bytes / s / 1e6,
                cpu, bytes / cpu / 1e6, static_cast<long long>(amounts));
  }
  struct rusage u;
  ::getrusage(RUSAGE_SELF, &u);
  // ru_maxrss is in KiB.
  std::printf("peak %.1f MB technique file %.1f MB\n", static_cast<double>(u.ru_maxrss) * 1024.0 / 1e6,
              static_cast<double>(filesize(argv[1])) / 1e6);
  return 0;
}
