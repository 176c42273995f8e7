#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "common/advisehugepages.h"
#include "csvfilereader/csvfilereader.h"
#include "csvfilereader/csvparser.h"

namespace ostrel {

namespace {

// Closes the file descriptor when it goes out of scope.
class filedescriptor {
 public:
  explicit filedescriptor(int fd) : fd_(fd) {}
  ~filedescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  filedescriptor(const filedescriptor&) = delete;
  filedescriptor& operator=(const filedescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// open(), tried again when a signal interrupts it (opening a FIFO waits for
// its writer).
int openretrying(const char* path) {
  int fd;
  do {
    fd = open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// read(), tried again when a signal interrupts it before any byte arrived.
ssize_t readretrying(int fd, char* into, size_t bytes) {
  ssize_t got;
  do {
    got = read(fd, into, bytes);
  } while (got < 0 && errno == EINTR);
  return got;
}

// The bytes of one file, held for the parse.
struct filebytes {
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
};

// A regular file: sized first, then read with one read of that size.  False
// when it is kMaxFileSize bytes or longer or the read brings fewer bytes.
bool readregular(int fd, const struct stat& info, filebytes& bytes) {
  if (info.st_size >= kMaxFileSize) return false;
  bytes.size = static_cast<size_t>(info.st_size);
  // Sized to the file and left uninitialised: the read fills it whole.
  bytes.buffer = std::make_unique_for_overwrite<char[]>(bytes.size + 1);
  advisehugepages(bytes.buffer.get(), bytes.size);
  ssize_t got = bytes.size == 0 ? 0 : readretrying(fd, bytes.buffer.get(), bytes.size);
  return got >= 0 && static_cast<size_t>(got) == bytes.size;
}

// A pipe, FIFO or character device, whose length is not known before its
// end: read in as many reads as it takes, into one block of kMaxFileSize
// bytes.  The block is left uninitialised, so a page of it that is fresh
// from the system takes memory only once bytes arrive in it: what the read
// holds grows with what came and never passes the limit, with no copy from
// a smaller block to a larger one (which would hold both for a moment).
// False on a read error, and as soon as kMaxFileSize bytes have arrived,
// without reading the rest.
bool readstream(int fd, filebytes& bytes) {
  const size_t limit = static_cast<size_t>(kMaxFileSize);
  bytes.buffer = std::make_unique_for_overwrite<char[]>(limit);
  advisehugepages(bytes.buffer.get(), limit);
  bytes.size = 0;
  while (bytes.size < limit) {
    ssize_t got = readretrying(fd, bytes.buffer.get() + bytes.size, limit - bytes.size);
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.size += static_cast<size_t>(got);
  }
  return false;
}

}  // namespace

csvtree parsecsvbytes(std::string_view bytes, const std::string& source, treeform form) {
  csvtree tree;
  if (static_cast<uint64_t>(bytes.size()) >= static_cast<uint64_t>(kMaxFileSize)) {
    bytes = std::string_view();
  }
  csvparser parser(bytes, source, tree, parseform::fast, form);
  parser.parse();
  return tree;
}

csvtree parsecsvfile(const std::string& path, treeform form) {
  // A failed load is the empty tree, still named after the file.
  auto failed = [&path] { return parsecsvbytes(std::string_view(), path); };
  // The path is used whole: one holding a NUL byte names no file.
  if (path.find('\0') != std::string::npos) return failed();
  filedescriptor file(openretrying(path.c_str()));
  if (file.get() < 0) return failed();
  struct stat info;
  if (fstat(file.get(), &info) != 0) return failed();
  filebytes bytes;
  bool whole = false;  // another kind of file (a block device) is refused
  if (S_ISREG(info.st_mode)) {
    whole = readregular(file.get(), info, bytes);
  } else if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
    whole = readstream(file.get(), bytes);
  }
  if (!whole) return failed();
  return parsecsvbytes(std::string_view(bytes.buffer.get(), bytes.size), path, form);
}

}  // namespace ostrel
