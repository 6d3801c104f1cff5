#include "tools/board/proving_queue.h"

#include <algorithm>

namespace drovik {

ProvingQueue::ProvingQueue(int provers, size_t maxWaiting) : maxWaiting_(maxWaiting) {
  const int count = std::max(provers, 1);
  threads_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) threads_.emplace_back([this] { Prove(); });
}

ProvingQueue::~ProvingQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool ProvingQueue::TryPost(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    // A job goes straight to an idle prover; only those that must wait count against the bound.
    const size_t idle = threads_.size() - std::min(threads_.size(), busy_);
    if (stopping_ || waiting_.size() >= maxWaiting_ + idle) return false;
    waiting_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

size_t ProvingQueue::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

size_t ProvingQueue::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

void ProvingQueue::Prove() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, and nothing left that was promised an answer
    std::function<void()> job = std::move(waiting_.front());
    waiting_.pop_front();
    ++busy_;
    lock.unlock();
    job();
    lock.lock();
    --busy_;
  }
}

}  // namespace drovik
