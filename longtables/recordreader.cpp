#include "longtables/recordreader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/progress.h"
#include "longtables/longtables.h"

namespace ostrel {

namespace {

// Bytes read at a time; a row longer than this doubles the buffer.
constexpr size_t kBlockBytes = size_t{1} << 20;

// The bytes that end a bare field or call for a closer look.
struct specialbytes {
  bool is[256] = {};
  constexpr specialbytes() {
    is[static_cast<unsigned char>(',')] = true;
    is[static_cast<unsigned char>('\n')] = true;
    is[static_cast<unsigned char>('\r')] = true;
    is[static_cast<unsigned char>('"')] = true;
  }
  bool operator[](unsigned char c) const { return is[c]; }
};
constexpr specialbytes kSpecial;

// The first byte in [p, end) that kSpecial holds, or end.  Sixteen bytes
// are compared at a time while sixteen remain.
const char* skipplain(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i linefeed = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  const __m128i quote = _mm_set1_epi8('"');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, linefeed)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, carriage), _mm_cmpeq_epi8(v, quote)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (bits != 0) return p + __builtin_ctz(bits);
    p += 16;
  }
#endif
  while (p < end && !kSpecial[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

recordreader::recordreader(const std::string& path) : name_(path) {
  do {
    fd_ = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) throw longtableerror(longtableerror::kind::unreadable, name_, 0, "");
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) sizehint_ = static_cast<int64_t>(st.st_size);
  buffer_.resize(kBlockBytes);
  data_ = buffer_.data();
}

recordreader::recordreader(std::string_view bytes, const std::string& name)
    : name_(name),
      ended_(true),
      data_(bytes.data()),
      size_(bytes.size()),
      sizehint_(static_cast<int64_t>(bytes.size())) {}

recordreader::~recordreader() {
  if (fd_ >= 0) ::close(fd_);
}

void recordreader::fail(int64_t line, const std::string& what) const {
  throw longtableerror(longtableerror::kind::unreadable, name_, line, what);
}

bool recordreader::fill() {
  if (ended_) return false;
  const size_t unread = size_ - pos_;
  if (pos_ > 0) std::memmove(buffer_.data(), buffer_.data() + pos_, unread);
  size_ = unread;
  pos_ = 0;
  if (size_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  data_ = buffer_.data();
  for (;;) {
    ssize_t n = ::read(fd_, buffer_.data() + size_, buffer_.size() - size_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(0, std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) ended_ = true;
    size_ += static_cast<size_t>(n);
    read_ += n;
    if (progressreporter* p = progressdue()) {
      p->show("reading " + name_ + ": " + std::to_string(read_ >> 20) + " MiB");
    }
    return n > 0;
  }
}

bool recordreader::next(std::vector<std::string_view>& fields) {
  if (nextline_ == 1 && pos_ == 0) {
    // A byte-order mark is skipped; it can only be whole once 3 bytes are in.
    while (size_ < 3 && !ended_) fill();
    if (size_ >= 3 && std::memcmp(data_, "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
  }
  for (;;) {
    if (pos_ == size_ && !fill()) return false;
    // One pass over the row, split at its commas up to its line end; a
    // quote, or a carriage return that does not end the line, sends the
    // row to parsequoted, which reads any row.
    const char* p = data_ + pos_;
    const char* end = data_ + size_;
    const char* q = p;
    const char* fieldstart = p;
    const char* rowend = nullptr;
    size_t count = 0;
    bool careful = false;
    for (;; ++q) {
      q = skipplain(q, end);
      if (q == end) break;
      const unsigned char c = static_cast<unsigned char>(*q);
      if (c == ',') {
        if (count == fields.size()) fields.emplace_back();
        fields[count++] = std::string_view(fieldstart, static_cast<size_t>(q - fieldstart));
        fieldstart = q + 1;
      } else if (c == '\n') {
        rowend = q;
        break;
      } else if (c == '\r' && q + 1 < end && q[1] == '\n') {
        rowend = q++;
        break;
      } else if (c == '\r' && q + 1 == end && !ended_) {
        break;  // a line feed may follow
      } else {
        careful = true;
        break;
      }
    }
    if (careful) {
      if (parsequoted(fields)) return true;
      fill();
      continue;
    }
    if (rowend == nullptr) {
      if (!ended_) {
        fill();
        continue;
      }
      rowend = end;
      if (rowend > fieldstart && rowend[-1] == '\r') --rowend;
    }
    line_ = nextline_++;
    pos_ = q < end ? static_cast<size_t>(q + 1 - data_) : size_;
    if (rowend == p) continue;  // an empty line
    if (count == fields.size()) fields.emplace_back();
    fields[count++] = std::string_view(fieldstart, static_cast<size_t>(rowend - fieldstart));
    fields.resize(count);
    return true;
  }
}

bool recordreader::parsequoted(std::vector<std::string_view>& fields) {
  // Quotes undone, the fields are never longer than the row's bytes, so
  // unquoted_ does not move while views into it are made.
  unquoted_.clear();
  unquoted_.reserve(size_ - pos_);
  std::vector<size_t> bounds;  // start and end of each field in unquoted_
  const char* d = data_;
  size_t i = pos_;
  int64_t lines = 0;  // line ends inside quoted fields
  for (;;) {
    bounds.push_back(unquoted_.size());
    if (i < size_ && d[i] == '"') {
      ++i;
      for (;;) {
        const char* q = static_cast<const char*>(std::memchr(d + i, '"', size_ - i));
        if (q == nullptr) {
          if (!ended_) return false;
          fail(nextline_ + lines, "a quoted field is not closed");
        }
        const size_t at = static_cast<size_t>(q - d);
        for (size_t k = i; k < at; ++k) lines += d[k] == '\n';
        unquoted_.append(d + i, at - i);
        i = at + 1;
        if (i == size_ && !ended_) return false;  // a doubled quote may follow
        if (i < size_ && d[i] == '"') {
          unquoted_ += '"';
          ++i;
          continue;
        }
        break;
      }
    } else {
      const size_t start = i;
      while (i < size_ && d[i] != ',' && d[i] != '\n' && d[i] != '"') {
        if (d[i] == '\r' && i + 1 < size_ && d[i + 1] != '\n') {
          fail(nextline_ + lines, "a carriage return inside a field that is not quoted");
        }
        ++i;
      }
      if (i == size_ && !ended_) return false;
      if (i < size_ && d[i] == '"') fail(nextline_ + lines, "a quote inside a field that is not quoted");
      size_t e = i;
      if (e > start && d[e - 1] == '\r') {
        if (e == size_ && !ended_) return false;  // a line feed may follow
        if (e == size_ || d[e] == '\n') --e;
      }
      unquoted_.append(d + start, e - start);
    }
    bounds.push_back(unquoted_.size());
    // After a field: a comma, a line end or the end of the file.
    if (i < size_ && d[i] == ',') {
      ++i;
      continue;
    }
    if (i < size_ && d[i] == '\r') {
      if (i + 1 == size_ && !ended_) return false;
      if (i + 1 == size_ || d[i + 1] == '\n') ++i;
    }
    if (i < size_ && d[i] == '\n') {
      ++i;
      break;
    }
    if (i >= size_) {
      i = size_;
      break;
    }
    fail(nextline_ + lines, "a field goes on after its closing quote");
  }
  line_ = nextline_;
  nextline_ += 1 + lines;
  pos_ = i;
  fields.clear();
  for (size_t k = 0; k < bounds.size(); k += 2) {
    fields.emplace_back(unquoted_.data() + bounds[k], bounds[k + 1] - bounds[k]);
  }
  return true;
}

}  // namespace ostrel
