#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

csvtree parsecsvbytes(std::string_view bytes, const std::string& source) {
  csvtree tree;
  if (static_cast<uint64_t>(bytes.size()) >= static_cast<uint64_t>(kMaxFileSize)) {
    bytes = std::string_view();
  }
  csvparser parser(bytes, source, tree);
  parser.parse();
  return tree;
}

csvtree parsecsvfile(const std::string& path) {
  // A failed load is the empty tree, still named after the file.
  auto failed = [&path] { return parsecsvbytes(std::string_view(), path); };
  // The path is used whole: one holding a NUL byte names no file.
  if (path.find('\0') != std::string::npos) return failed();
  filedescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return failed();
  struct stat info;
  if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return failed();
  if (info.st_size >= kMaxFileSize) return failed();
  size_t size = static_cast<size_t>(info.st_size);
  // Sized to the file and left uninitialised: the read fills it whole.
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size + 1);
  advisehugepages(buffer.get(), size);
  ssize_t got = size == 0 ? 0 : read(file.get(), buffer.get(), size);
  if (got < 0 || static_cast<size_t>(got) != size) return failed();
  return parsecsvbytes(std::string_view(buffer.get(), size), path);
}

}  // namespace ostrel
