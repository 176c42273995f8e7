#include "longtables/nametable.h"

#include <cstring>
#include <new>

namespace ostrel {

namespace {

constexpr size_t kFirstSlots = 1024;

// Every bit of x reaches every bit of the result (the low bits, which
// pick a slot, included).
uint64_t mix(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return x;
}

// The n bytes at p (n < 8) as the low bytes of a word, the rest 0; two
// overlapping loads instead of a call to memcpy.
uint64_t partialword(const char* p, size_t n) {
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

uint64_t wordat(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace

nametable::key nametable::keyof(std::string_view name) {
  // Each whole word of 8 bytes is mixed into the hash in turn, then the
  // bytes left over as one word.
  key k;
  const char* p = name.data();
  const size_t n = name.size();
  k.length = n;
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t w = wordat(p + i);
    if (i == 0) k.head = w;
    if (i == 8) k.rest = w;
    h = mix(h ^ w) + i;
  }
  const uint64_t tail = partialword(p + i, n - i);
  if (i == 0) k.head = tail;
  if (i == 8) k.rest = tail;
  k.hash = mix(h ^ tail);
  return k;
}

std::string nametable::nameof(const key& k) {
  char bytes[kKeyBytes];
  std::memcpy(bytes, &k.head, 8);
  std::memcpy(bytes + 8, &k.rest, 8);
  return std::string(bytes, k.length < kKeyBytes ? k.length : kKeyBytes);
}

nametable::nametable() : offsets_{0}, slots_(kFirstSlots) {}

int64_t nametable::find(const key& k, std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t s = static_cast<size_t>(k.hash) & mask;; s = (s + 1) & mask) {
    const slot& e = slots_[s];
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
  e.rest = k.length <= kKeyBytes ? k.rest : bytes_.size();
  e.length = lengthof(k.length);
  e.number = static_cast<uint32_t>(number + 1);
  bytes_.insert(bytes_.end(), name.begin(), name.end());
  offsets_.push_back(bytes_.size());
  added = true;
  // At most half full.
  if (static_cast<size_t>(size()) * 2 > slots_.size()) grow(slots_.size() * 2);
  return number;
}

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
