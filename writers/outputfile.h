// A file the program writes, with every write and the final flush checked.
#ifndef OSTREL_WRITERS_OUTPUTFILE_H_
#define OSTREL_WRITERS_OUTPUTFILE_H_

#include <cstdio>
#include <string>
#include <string_view>

namespace ostrel {

class outputfile {
 public:
  // Creates (or empties) the file at `path`.  Check ok() before writing.
  explicit outputfile(const std::string& path);
  // Writes to an open stream the caller keeps, such as stdout.
  explicit outputfile(std::FILE* f);
  ~outputfile();
  outputfile(const outputfile&) = delete;
  outputfile& operator=(const outputfile&) = delete;

  // False once opening or any write has failed; error() then says why.
  bool ok() const { return err_ == 0; }
  // The reason for the first failure, as strerror gives it.
  std::string error() const;
  // The system's error number of the first failure; 0 while ok().
  int errornumber() const { return err_; }

  // Appends `s`; does nothing once a write has failed.
  void write(std::string_view s);
  // Writes out what is buffered and, for a file it opened, closes it.
  // Returns ok().
  bool finish();

 private:
  void flushbuffer();

  std::FILE* f_ = nullptr;
  bool owned_ = false;
  int err_ = 0;
  std::string buffer_;
};

}  // namespace ostrel

#endif  // OSTREL_WRITERS_OUTPUTFILE_H_
