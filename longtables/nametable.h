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
  // The name of a key whose length is at most kKeyBytes.
  static std::string nameof(const key& k);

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

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_NAMETABLE_H_
