// A few threads that share one task at a time (the first-order method's
// matrix-vector products, the method's sums and its look-ahead): each call
// splits one task into parts, runs part 0 on the caller's thread and the
// others on the pool's, and returns when all are done.  A part writes only
// its own outputs, so results do not depend on how many threads there are
// or how they are scheduled.
#ifndef OSTREL_COMMON_WORKERPOOL_H_
#define OSTREL_COMMON_WORKERPOOL_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace ostrel {

class workerpool {
 public:
  // Starts threads - 1 threads (fewer when the system refuses them: the
  // pool then has fewer parts, never an error).  threads <= 1: none.
  explicit workerpool(int threads);
  ~workerpool();
  workerpool(const workerpool&) = delete;
  workerpool& operator=(const workerpool&) = delete;

  // How many parts run() calls: 1 + the threads started.
  int parts() const { return static_cast<int>(threads_.size()) + 1; }

  // Calls task(p) for every p in 0 .. parts()-1, each on its own thread,
  // part 0 on the caller's; returns when every call has returned.
  // REQUIRES: task does not throw.
  void run(const std::function<void(int)>& task);

 private:
  void serve(int part);

  std::vector<std::thread> threads_;
  const std::function<void(int)>* task_ = nullptr;
  std::atomic<uint64_t> round_{0};    // bumped once per run; 0 never runs
  std::atomic<int> busy_{0};          // parts of this round still running
  std::atomic<bool> stopping_{false};
};

// The default number of threads for work over a matrix with `entries`
// entries (the first-order method's products, the method's steps): 1 below
// a size at which the hand-over would cost more than it saves, else the
// machine's cores, at most 8.
int defaultthreads(int64_t entries);

}  // namespace ostrel

#endif  // OSTREL_COMMON_WORKERPOOL_H_
