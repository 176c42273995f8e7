// Names numbered in the order they are added, found by a hash.
#ifndef OSTREL_LONGTABLES_NAMETABLE_H_
#define OSTREL_LONGTABLES_NAMETABLE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/advisehugepages.h"

namespace ostrel {

class nametable {
 public:
  // A name as a lookup compares it: its hash, its length and its first 16
  // bytes (zero beyond its end).  A name of up to 16 bytes is found from
  // its key and its slot alone; a longer one also reads its bytes.
  struct key {
    uint64_t hash = 0;
    uint64_t head = 0;  // bytes 0..7
    uint64_t rest = 0;  // bytes 8..15
    uint64_t length = 0;
  };
  static constexpr size_t kKeyBytes = 16;
  static key keyof(std::string_view name);

  nametable();

  // The number of `name`, or -1 when it was never added.
  int64_t find(std::string_view name) const { return find(keyof(name), name); }
  // The same, given keyof(name).
  int64_t find(const key& k, std::string_view name) const;
  // Asks for the slot a find or add of `k` reads first: a reader that knows
  // its next names ahead of looking them up overlaps the waits.
  void prefetch(const key& k) const { __builtin_prefetch(&slots_[k.hash & (slots_.size() - 1)]); }
  // Adds `name` unless it is there.  Returns its number; `added` says
  // whether it is new.
  int64_t add(std::string_view name, bool& added) { return add(keyof(name), name, added); }
  int64_t add(const key& k, std::string_view name, bool& added);

  // Makes room for `names` names in all without growing on the way.
  void reserve(int64_t names);

  int64_t size() const { return static_cast<int64_t>(offsets_.size()) - 1; }
  std::string_view name(int64_t i) const {
    return std::string_view(bytes_.data() + offsets_[static_cast<size_t>(i)],
                            offsets_[static_cast<size_t>(i) + 1] - offsets_[static_cast<size_t>(i)]);
  }
  // Every name, in order, as strings; the table is emptied.
  std::vector<std::string> takenames();

 private:
  // A slot holds its name's key, so that a lookup of a short name reads
  // nothing else, and growing needs no name hashed again; a longer name's
  // bytes are at bytes_[rest ..].  Two slots fill a cache line.
  struct alignas(32) slot {
    uint64_t hash = 0;
    uint64_t head = 0;
    uint64_t rest = 0;    // bytes 8..15 of a short name; where a longer one's bytes start
    uint32_t length = 0;  // the name's length, or UINT32_MAX for one of 4 GiB or more
    uint32_t number = 0;  // the name's number + 1; 0 for an empty slot
  };
  static uint32_t lengthof(uint64_t length) {
    return length < UINT32_MAX ? static_cast<uint32_t>(length) : UINT32_MAX;
  }
  // Whether slot `e`, which is not empty, holds the name of key `k`.
  bool holds(const slot& e, const key& k, std::string_view name) const {
    if (e.hash != k.hash || e.head != k.head || e.length != lengthof(k.length)) return false;
    if (k.length <= kKeyBytes) return e.rest == k.rest;
    if (e.length == UINT32_MAX && offsets_[e.number] - offsets_[e.number - 1] != k.length) {
      return false;
    }
    return std::memcmp(bytes_.data() + e.rest, name.data(), name.size()) == 0;
  }
  void grow(size_t slots);

  std::vector<char> bytes_;       // the names one after another
  std::vector<size_t> offsets_;   // name i is bytes_[offsets_[i] .. offsets_[i + 1])
  std::vector<slot, hugepageallocator<slot>> slots_;  // open addressing, linear probing; a power of 2
};

namespace nametabledetail {

// Every bit of x reaches every bit of the result (the low bits, which
// pick a slot, included).
inline uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

// The n bytes at p (n < 8) as the low bytes of a word, the rest 0; two
// overlapping loads instead of a call to memcpy.
inline uint64_t partialword(const char* p, size_t n) {
  auto byte = [p](size_t i) { return static_cast<uint64_t>(static_cast<unsigned char>(p[i])); };
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    return static_cast<uint64_t>(lo) | static_cast<uint64_t>(hi) << ((n - 4) * 8);
  }
  if (n == 0) return 0;
  return byte(0) | byte(n / 2) << (n / 2 * 8) | byte(n - 1) << ((n - 1) * 8);
}

inline uint64_t wordat(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace nametabledetail

inline nametable::key nametable::keyof(std::string_view name) {
  // Each whole word of 8 bytes is mixed into the hash in turn, then the
  // bytes left over as one word.
  key k;
  const char* p = name.data();
  const size_t n = name.size();
  k.length = n;
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = nametabledetail::wordat(p + i);
    if (i == 0) k.head = w;
    if (i == 8) k.rest = w;
    h = nametabledetail::mix(h ^ w) + i;
  }
  const uint64_t tail = nametabledetail::partialword(p + i, n - i);
  if (i == 0) k.head = tail;
  if (i == 8) k.rest = tail;
  k.hash = nametabledetail::mix(h ^ tail);
  return k;
}

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_NAMETABLE_H_
