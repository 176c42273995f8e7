// The rows of one CSV file as RFC 4180 fields, read a block at a time so
// that a file of any size, or a pipe, takes memory only for its longest row.
#ifndef OSTREL_LONGTABLES_RECORDREADER_H_
#define OSTREL_LONGTABLES_RECORDREADER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class recordreader {
 public:
  // Reads the file at `path`.  Throws longtableerror (unreadable) when it
  // cannot be opened.
  explicit recordreader(const std::string& path);
  // Reads bytes held in memory, which must outlive the reader; `name` is
  // the file name the messages give.
  recordreader(std::string_view bytes, const std::string& name);
  ~recordreader();
  recordreader(const recordreader&) = delete;
  recordreader& operator=(const recordreader&) = delete;

  // Reads the next non-empty row into `fields` and returns true; returns
  // false at the end of the file.  The views stay valid until the next call.
  // Throws longtableerror (unreadable) for a row that breaks the grammar or
  // a read that fails.
  bool next(std::vector<std::string_view>& fields);

  // The line on which the row last read begins (1-based).
  int64_t line() const { return line_; }
  const std::string& name() const { return name_; }
  // The file's size when it is known before reading (a regular file, or
  // bytes in memory); 0 otherwise.
  int64_t sizehint() const { return sizehint_; }

 private:
  // Moves what is unread to the front and reads more after it, growing the
  // buffer when it is full.  Returns false once the file has ended.
  bool fill();
  // Parses the row from `pos_`, which may hold quotes.  Returns false when the
  // buffer ends before the row does and the file has more.
  bool parsequoted(std::vector<std::string_view>& fields);
  [[noreturn]] void fail(int64_t line, const std::string& what) const;

  std::string name_;
  int fd_ = -1;
  bool ended_ = false;       // the file has no more bytes
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // the bytes: buffer_ or the caller's
  size_t pos_ = 0;              // first unread byte
  size_t size_ = 0;             // bytes held
  int64_t sizehint_ = 0;
  int64_t read_ = 0;            // bytes read from the file so far
  int64_t line_ = 0;            // line of the row last read
  int64_t nextline_ = 1;        // line of the next row
  std::string unquoted_;        // a quoted row's fields, quotes undone
};

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_RECORDREADER_H_
