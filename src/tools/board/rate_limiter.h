// How many submissions one address may make: a bucket of tokens per address, refilled at a steady
// rate up to a burst, so that a player submitting a few runs is never refused while a script
// flooding the provers is.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace drovik {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // `perMinute` tokens a minute, at most `burst` saved up; a `perMinute` of 0 allows everything.
  RateLimiter(double perMinute, double burst);

  // Takes a token of `address`'s; false when it has none left.
  bool Allow(const std::string& address, Clock::time_point now);
  // Whole seconds until `address` has a token again (at least 1), for Retry-After.
  int SecondsUntilAllowed(const std::string& address, Clock::time_point now);

 private:
  struct Bucket {
    double tokens = 0;
    Clock::time_point refilled;
  };
  Bucket& Refill(const std::string& address, Clock::time_point now);
  void ForgetFullBuckets(Clock::time_point now);

  double perSecond_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace drovik
