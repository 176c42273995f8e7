// Asking for memory ahead of its use.  A hint only: it changes no value and
// no order of operations, just when a cache line arrives.
#ifndef OSTREL_COMMON_PREFETCH_H_
#define OSTREL_COMMON_PREFETCH_H_

namespace ostrel {

// Fetches the line holding *p for reading.
inline void prefetchread(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 0, 3);
#else
  (void)p;
#endif
}

// Fetches the line holding *p for writing.
inline void prefetchwrite(const void* p) {
#if defined(__GNUC__)
  __builtin_prefetch(p, 1, 3);
#else
  (void)p;
#endif
}

}  // namespace ostrel

#endif  // OSTREL_COMMON_PREFETCH_H_
