/*
 * Gives each distinct name a number and keeps the names' bytes end to end in one buffer. Lookups
 * and adds probe the slots from the hash's low bits until they meet a match or an empty slot.
 * Growing moves only slots, so numbers and stored bytes stay as they were.
 */
#include "longtables/nametable.h"

#include <cstring>
#include <new>

namespace ostrel {

namespace {

// Must be a power of two: probing masks with the slot count minus 1.
constexpr size_t kFirstSlots = 1024;

}  // namespace

nametable::nametable() : offsets_{0}, slots_(kFirstSlots) {}

int64_t nametable::find(const key& k, std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t s = static_cast<size_t>(k.hash) & mask;; s = (s + 1) & mask) {
    const slot& e = slots_[s];
    // No slot is ever emptied singly, so a gap proves the name absent; half the slots stay empty,
    // so the loop ends.
    if (e.number == 0) return -1;
    if (holds(e, k, name)) return e.number - 1;
  }
}

int64_t nametable::add(const key& k, std::string_view name, bool& added) {
  const size_t mask = slots_.size() - 1;
  size_t s = static_cast<size_t>(k.hash) & mask;
  for (;; s = (s + 1) & mask) {
    const slot& e = slots_[s];
    if (e.number == 0) break;
    if (holds(e, k, name)) {
      added = false;
      return e.number - 1;
    }
  }
  const int64_t number = size();
  if (number + 1 > static_cast<int64_t>(UINT32_MAX)) throw std::bad_alloc();
  slot& e = slots_[s];
  e.hash = k.hash;
  e.head = k.head;
  // Read before the insert below, while the buffer's size is still where this name will start.
  e.rest = k.length <= kKeyBytes ? k.rest : bytes_.size();
  e.length = lengthof(k.length);
  e.number = static_cast<uint32_t>(number + 1);
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  offsets_.push_back(bytes_.size());
  added = true;
  // At most half full.
  if (static_cast<size_t>(size()) * 2 > slots_.size()) grow(slots_.size() * 2);
  // The 513th name makes 1026 > 1024 and doubles the slots, after which e dangles; number is a
  // copy.
  return number;
}

// For 1000 names, 1024 slots become 2048.
void nametable::reserve(int64_t names) {
  size_t slots = slots_.size();
  while (slots < 2 * static_cast<size_t>(names > 0 ? names : 0)) slots *= 2;
  if (slots > slots_.size()) grow(slots);
  offsets_.reserve(static_cast<size_t>(names > 0 ? names : 0) + 1);
}

void nametable::grow(size_t slots) {
  std::vector<slot, hugepageallocator<slot>> old(slots);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const slot& e : old) {
    if (e.number == 0) continue;
    size_t s = static_cast<size_t>(e.hash) & mask;
    while (slots_[s].number != 0) s = (s + 1) & mask;
    // Stored names are distinct, so the first empty slot will do without comparing.
    slots_[s] = e;
  }
}

std::vector<std::string> nametable::takenames() {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(size()));
  for (int64_t i = 0; i < size(); ++i) names.emplace_back(name(i));
  *this = nametable();
  return names;
}

}  // namespace ostrel
