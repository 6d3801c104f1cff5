// What an operator watches: the server's counters, written in the Prometheus text format for
// GET /metrics. Counted from every request thread and prover at once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "game/proof.h"
#include "tools/board/submission.h"

namespace drovik {

class BoardMetrics {
 public:
  // The upper bounds of the proof time histogram's buckets, in seconds.
  static constexpr std::array<double, 10> kProofSecondsBuckets = {0.005, 0.01, 0.025, 0.05, 0.1,
                                                                  0.25,  0.5,  1,     2.5,  10};

  void CountRequest(int status);
  void CountProof(Proof::Verdict verdict, double seconds);
  void CountRefusal(Refusal refusal);
  void CountStored(int status);  // 201 new, 200 already there

  // Everything counted so far, and the queue as it stands.
  std::string Text(size_t queueWaiting, size_t proversBusy, int provers) const;

 private:
  mutable std::mutex mutex_;
  std::map<int, uint64_t> requests_;
  std::map<Proof::Verdict, uint64_t> proofs_;
  std::map<Refusal, uint64_t> refusals_;
  uint64_t added_ = 0;
  uint64_t alreadyThere_ = 0;
  std::array<uint64_t, kProofSecondsBuckets.size()> proofBuckets_{};
  uint64_t proofCount_ = 0;
  double proofSecondsSum_ = 0;
};

}  // namespace drovik
