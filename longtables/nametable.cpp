#include "longtables/nametable.h"

#include <cstring>
#include <new>

namespace ostrel {

namespace {

constexpr size_t kFirstSlots = 1024;

uint64_t mix(uint64_t x) {
  x ^= x >> 32;
  x *= 0xd6e8feb86659fd93ull;
  x ^= x >> 32;
  return x;
}

}  // namespace

nametable::nametable() : offsets_{0}, slots_(kFirstSlots) {}

uint64_t nametable::hash(std::string_view name) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
  size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, name.data() + i, 8);
    h = mix(h ^ w) + i;
  }
  uint64_t tail = 0;
  if (i < name.size()) std::memcpy(&tail, name.data() + i, name.size() - i);
  return mix(h ^ tail);
}

int64_t nametable::find(std::string_view name, uint64_t h) const {
  const uint32_t tag = tagof(h, name.size());
  const size_t mask = slots_.size() - 1;
  for (size_t s = static_cast<size_t>(h) & mask;; s = (s + 1) & mask) {
    const slot& e = slots_[s];
    if (e.number == 0) return -1;
    if (e.tag == tag && holds(e, name)) return e.number - 1;
  }
}

int64_t nametable::add(std::string_view name, bool& added) {
  const uint64_t h = hash(name);
  const uint32_t tag = tagof(h, name.size());
  size_t mask = slots_.size() - 1;
  size_t s = static_cast<size_t>(h) & mask;
  for (;; s = (s + 1) & mask) {
    const slot& e = slots_[s];
    if (e.number == 0) break;
    if (e.tag == tag && holds(e, name)) {
      added = false;
      return e.number - 1;
    }
  }
  const int64_t number = size();
  if (number + 1 > static_cast<int64_t>(UINT32_MAX)) throw std::bad_alloc();
  slots_[s] = {bytes_.size(), tag, static_cast<uint32_t>(number + 1)};
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  offsets_.push_back(bytes_.size());
  added = true;
  // At most half full.
  if (static_cast<size_t>(size()) * 2 > slots_.size()) grow();
  return number;
}

void nametable::reserve(int64_t names) {
  size_t slots = slots_.size();
  while (slots < 2 * static_cast<size_t>(names > 0 ? names : 0)) slots *= 2;
  if (slots > slots_.size()) grow(slots);
  offsets_.reserve(static_cast<size_t>(names) + 1);
}

void nametable::grow() { grow(slots_.size() * 2); }

void nametable::grow(size_t slots) {
  std::vector<slot> old(slots);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const slot& e : old) {
    if (e.number == 0) continue;
    const uint64_t h = hash(name(e.number - 1));
    size_t s = static_cast<size_t>(h) & mask;
    while (slots_[s].number != 0) s = (s + 1) & mask;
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
