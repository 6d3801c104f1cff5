// Where submitted replays wait for a prover: a fixed number of proving threads, so that proofs
// never take more cores than the operator gave them, and a bounded queue before them, so that a
// burst is refused at once (and told to come back) instead of piling up requests and memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace drovik {

class ProvingQueue {
 public:
  ProvingQueue(int provers, size_t maxWaiting);
  // Runs every job already accepted, then stops the provers.
  ~ProvingQueue();
  ProvingQueue(const ProvingQueue&) = delete;
  ProvingQueue& operator=(const ProvingQueue&) = delete;

  // Queues `job` for the next free prover; false, and the job dropped, when the queue is full.
  bool TryPost(std::function<void()> job);

  size_t Waiting() const;
  size_t Busy() const;
  int provers() const { return static_cast<int>(threads_.size()); }

 private:
  void Prove();

  const size_t maxWaiting_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace drovik
