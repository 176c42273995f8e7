// How fast this machine reads: a file by a plain scan, and a float array.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench/ceilingwork.h"

namespace ostrel {
namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Eight floats summed at once.  The sum's rounding does not matter here,
// only that every byte is read; eight of them side by side keep the adds
// from waiting on each other.
typedef float float8 __attribute__((vector_size(32)));

float sumfloats(const float* p, int64_t n) {
  float8 s[8] = {};
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    for (int k = 0; k < 8; k++) {
      float8 v;
      std::memcpy(&v, p + i + 8 * k, sizeof v);
      s[k] += v;
    }
  }
  const float8 all = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  float sum = 0.0f;
  for (int l = 0; l < 8; l++) sum += all[l];
  for (; i < n; i++) sum += p[i];
  return sum;
}

}  // namespace

double scanfiles(const std::vector<std::string>& paths, int64_t& lines) {
  static std::vector<char> buffer;
  lines = 0;
  const double start = now();
  for (const std::string& path : paths) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) throw std::runtime_error("cannot open " + path);
    const size_t size = static_cast<size_t>(st.st_size);
    if (buffer.size() < size) buffer.resize(size);
    size_t got = 0;
    while (got < size) {
      const ssize_t r = read(fd, buffer.data() + got, size - got);
      if (r <= 0) throw std::runtime_error("cannot read " + path);
      got += static_cast<size_t>(r);
    }
    close(fd);
    const char* p = buffer.data();
    const char* end = p + size;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) !=
           nullptr) {
      lines++;
      p++;
    }
  }
  return now() - start;
}

double readbandwidth(int64_t bytes, double seconds) {
  const int64_t n = bytes / static_cast<int64_t>(sizeof(float));
  std::vector<float> a(static_cast<size_t>(n), 1.0f);
  volatile float sink = sumfloats(a.data(), n);  // once untimed, to warm the caches
  int64_t passes = 0;
  const double start = now();
  double elapsed = 0;
  do {
    sink = sumfloats(a.data(), n);
    passes++;
    elapsed = now() - start;
  } while (elapsed < seconds);
  (void)sink;
  return static_cast<double>(passes) * static_cast<double>(n) * sizeof(float) / elapsed;
}

}  // namespace ostrel
