// Names numbered in the order they are added, found by a hash.
#ifndef OSTREL_LONGTABLES_NAMETABLE_H_
#define OSTREL_LONGTABLES_NAMETABLE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

class nametable {
 public:
  nametable();

  // The number of `name`, or -1 when it was never added.
  int64_t find(std::string_view name) const;
  // Adds `name` unless it is there.  Returns its number; `added` says
  // whether it is new.
  int64_t add(std::string_view name, bool& added);

  int64_t size() const { return static_cast<int64_t>(offsets_.size()) - 1; }
  std::string_view name(int64_t i) const {
    return std::string_view(bytes_.data() + offsets_[static_cast<size_t>(i)],
                            offsets_[static_cast<size_t>(i) + 1] - offsets_[static_cast<size_t>(i)]);
  }
  // Every name, in order, as strings; the table is emptied.
  std::vector<std::string> takenames();

 private:
  struct slot {
    uint32_t hash = 0;
    uint32_t number = 0;  // the name's number + 1; 0 for an empty slot
  };
  static uint64_t hash(std::string_view name);
  void grow();

  std::vector<char> bytes_;       // the names one after another
  std::vector<size_t> offsets_;   // name i is bytes_[offsets_[i] .. offsets_[i + 1])
  std::vector<slot> slots_;       // open addressing, linear probing; a power of 2
};

}  // namespace ostrel

#endif  // OSTREL_LONGTABLES_NAMETABLE_H_
