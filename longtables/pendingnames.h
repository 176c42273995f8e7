// Lookups of names held back until kAhead more names have come, the slot
// of each asked for meanwhile, so that a reader's waits on memory overlap
// instead of following one another.
#ifndef OSTREL_LONGTABLES_PENDINGNAMES_H_
#define OSTREL_LONGTABLES_PENDINGNAMES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "longtables/nametable.h"

namespace ostrel {

// A name waiting for its lookup: its key, a copy of it, the line it is on
// and a position of the caller's.
struct pendingname {
  nametable::key key;
  int64_t line = 0;
  size_t index = 0;
  std::string_view name() const {
    return key.length <= nametable::kKeyBytes ? std::string_view(shortname, key.length)
                                              : std::string_view(longname);
  }
  // A short name's bytes are its key's words; only a longer one is copied
  // whole.
  char shortname[nametable::kKeyBytes];
  std::string longname;
};

// Hands each name pushed to `resolve` (a callable taking a const
// pendingname&, which looks it up in `table`) kAhead pushes later, or at
// flush, always in the order pushed.  A reader that throws at a row calls
// flush first, so that a failure that resolve throws for an earlier row is
// the one seen, as though each row were taken whole in turn.
template <typename Resolve>
class pendingnames {
 public:
  static constexpr size_t kAhead = 32;

  pendingnames(const nametable& table, Resolve resolve)
      : table_(table), resolve_(std::move(resolve)) {}

  void push(std::string_view name, int64_t line, size_t index) {
    if (count_ == kAhead) pop();
    pendingname& p = ring_[(first_ + count_) % kAhead];
    p.key = nametable::keyof(name);
    if (p.key.length <= nametable::kKeyBytes) {
      std::memcpy(p.shortname, &p.key.head, 8);
      std::memcpy(p.shortname + 8, &p.key.rest, 8);
    } else {
      p.longname.assign(name);
    }
    p.line = line;
    p.index = index;
    table_.prefetch(p.key);
    ++count_;
  }
  void flush() {
    while (count_ > 0) pop();
  }

 private:
  // The name stays first when resolve throws, so that a flush after the
  // failure throws it again rather than one of a later row.
  void pop() {
    resolve_(ring_[first_]);
    first_ = (first_ + 1) % kAhead;
    --count_;
  }

  const nametable& table_;
  Resolve resolve_;
  pendingname ring_[kAhead];
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_PENDINGNAMES_H_
