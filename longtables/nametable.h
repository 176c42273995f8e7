// Names numbered in the order they are added, found by a hash.
#ifndef OSTREL_LONGTABLES_NAMETABLE_H_
#define OSTREL_LONGTABLES_NAMETABLE_H_

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class nametable {
 public:
  nametable();

  // The number of `name`, or -1 when it was never added.
  int64_t find(std::string_view name) const { return find(name, hash(name)); }
  // The same, given hash(name).
  int64_t find(std::string_view name, uint64_t h) const;
  static uint64_t hash(std::string_view name);
  // Asks for the memory a find with hash `h` reads first: its slot; then,
  // once that has come, the bytes of the name in it.  A reader that knows
  // its next names ahead of looking them up overlaps the waits.
  void prefetchslot(uint64_t h) const { __builtin_prefetch(&slots_[h & (slots_.size() - 1)]); }
  void prefetchname(uint64_t h) const {
    const slot& e = slots_[h & (slots_.size() - 1)];
    if (e.number != 0) __builtin_prefetch(bytes_.data() + e.offset);
  }
  // Adds `name` unless it is there.  Returns its number; `added` says
  // whether it is new.
  int64_t add(std::string_view name, bool& added);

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
  // A slot keeps where its name's bytes are and their length (up to 254;
  // 255 for longer) beside 24 bits of the hash, so that a lookup reads the
  // slot and the bytes, not the offsets as well.
  struct slot {
    uint64_t offset = 0;
    uint32_t tag = 0;     // the length's byte, then 24 bits of the hash
    uint32_t number = 0;  // the name's number + 1; 0 for an empty slot
  };
  static uint32_t tagof(uint64_t hash, size_t length) {
    return static_cast<uint32_t>(length < 255 ? length : 255) << 24 |
           static_cast<uint32_t>(hash >> 40);
  }
  // Whether slot `e`, whose tag matches, holds `name`.
  bool holds(const slot& e, std::string_view name) const {
    if (name.size() >= 255 && offsets_[e.number] - e.offset != name.size()) return false;
    return name.empty() || std::memcmp(bytes_.data() + e.offset, name.data(), name.size()) == 0;
  }
  void grow();
  void grow(size_t slots);

  std::vector<char> bytes_;       // the names one after another
  std::vector<size_t> offsets_;   // name i is bytes_[offsets_[i] .. offsets_[i + 1])
  std::vector<slot> slots_;       // open addressing, linear probing; a power of 2
};

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_NAMETABLE_H_
