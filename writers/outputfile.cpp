/*
 * Collects text in memory and writes it to a C stream in large pieces, keeping the error number of
 * the first failure. Once err_ is set, later writes do nothing, yet finish() still closes an owned
 * stream. finish() must come last: the destructor only closes the stream and drops what is still
 * buffered.
 */
#include "writers/outputfile.h"

#include <cerrno>
#include <cstring>

namespace ostrel {

namespace {

// Written out in pieces of this size, so a large file is never held whole.
constexpr size_t kBufferSize = size_t{1} << 20;

}  // namespace

outputfile::outputfile(const std::string& path) : owned_(true) {
  // Cleared first, so that an older errno is not taken for this failure.
  errno = 0;
  f_ = std::fopen(path.c_str(), "wb");
  if (f_ == nullptr) err_ = errno != 0 ? errno : EIO;
}

outputfile::outputfile(std::FILE* f) : f_(f), owned_(false) {}

outputfile::~outputfile() {
  if (owned_ && f_ != nullptr) std::fclose(f_);
}

std::string outputfile::error() const { return err_ == 0 ? std::string() : std::strerror(err_); }

void outputfile::write(std::string_view s) {
  if (err_ != 0) return;
  buffer_.append(s);
  if (buffer_.size() >= kBufferSize) flushbuffer();
}

void outputfile::flushbuffer() {
  if (err_ == 0 && !buffer_.empty()) {
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), f_) != buffer_.size()) {
      err_ = errno != 0 ? errno : EIO;
    }
  }
  buffer_.clear();
}

bool outputfile::finish() {
  flushbuffer();
  if (f_ == nullptr) return ok();
  errno = 0;
  if (std::fflush(f_) != 0 && err_ == 0) err_ = errno != 0 ? errno : EIO;
  if (std::ferror(f_) && err_ == 0) err_ = EIO;
  if (owned_) {
    errno = 0;
    if (std::fclose(f_) != 0 && err_ == 0) err_ = errno != 0 ? errno : EIO;
    f_ = nullptr;
  }
  return ok();
}

}  // namespace ostrel
