#include "tools/board/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace drovik {

namespace {

// Addresses kept before the full buckets are dropped: a full bucket is what a new address gets,
// so forgetting it changes nothing, and a flood of addresses cannot grow the map without bound
// faster than their buckets fill again.
constexpr size_t kAddressesKept = 10000;

}  // namespace

RateLimiter::RateLimiter(double perMinute, double burst)
    : perSecond_(perMinute / 60.0), burst_(std::max(burst, 1.0)) {}

RateLimiter::Bucket& RateLimiter::Refill(const std::string& address, Clock::time_point now) {
  auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& bucket = it->second;
  if (!added) {
    const double seconds = std::chrono::duration<double>(now - bucket.refilled).count();
    bucket.tokens = std::min(burst_, bucket.tokens + std::max(seconds, 0.0) * perSecond_);
    bucket.refilled = now;
  }
  return bucket;
}

void RateLimiter::ForgetFullBuckets(Clock::time_point now) {
  if (buckets_.size() < kAddressesKept) return;
  std::erase_if(buckets_, [&](const auto& item) {
    const double seconds = std::chrono::duration<double>(now - item.second.refilled).count();
    return item.second.tokens + seconds * perSecond_ >= burst_;
  });
}

bool RateLimiter::Allow(const std::string& address, Clock::time_point now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  ForgetFullBuckets(now);
  Bucket& bucket = Refill(address, now);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

int RateLimiter::SecondsUntilAllowed(const std::string& address, Clock::time_point now) {
  if (perSecond_ <= 0) return 1;
  std::lock_guard lock(mutex_);
  const Bucket& bucket = Refill(address, now);
  const double missing = std::max(0.0, 1 - bucket.tokens);
  return std::max(1, static_cast<int>(std::ceil(missing / perSecond_)));
}

}  // namespace drovik
