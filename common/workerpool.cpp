/*
 * Keeps threads asleep on a round counter and wakes them by raising it. A run sets the task and
 * the busy count before the raise, because woken threads use both, then waits for the count to
 * reach 0.
 */
#include "common/workerpool.h"

#include <algorithm>
#include <system_error>

namespace ostrel {

workerpool::workerpool(int threads) {
  for (int p = 1; p < threads; p++) {
    try {
      threads_.emplace_back(&workerpool::serve, this, p);
    } catch (const std::system_error&) {
      break;
    }
  }
}

workerpool::~workerpool() {
  // Set before the round is raised, so that a woken thread sees it and does not call an old task.
  stopping_.store(true);
  round_.fetch_add(1);
  round_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void workerpool::run(const std::function<void(int)>& task) {
  if (threads_.empty()) {
    task(0);
    return;
  }
  task_ = &task;
  busy_.store(static_cast<int>(threads_.size()));
  round_.fetch_add(1);
  round_.notify_all();
  task(0);
  for (int left = busy_.load(); left != 0; left = busy_.load()) busy_.wait(left);
}

void workerpool::serve(int part) {
  // Starting from 0, a thread that comes up late still notices round 1.
  uint64_t seen = 0;
  for (;;) {
    uint64_t now = round_.load();
    while (now == seen) {
      round_.wait(now);
      now = round_.load();
    }
    seen = now;
    if (stopping_.load()) return;
    (*task_)(part);
    // fetch_sub returns the count before the subtraction, so 1 marks the last part.
    if (busy_.fetch_sub(1) == 1) busy_.notify_all();
  }
}

int defaultthreads(int64_t entries) {
  // A hand-over costs some microseconds; a product of 250,000 entries
  // takes about a millisecond.
  constexpr int64_t kEntriesForThreads = 250000;
  if (entries < kEntriesForThreads) return 1;
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp<unsigned>(cores, 1, 8));
}

}  // namespace ostrel
