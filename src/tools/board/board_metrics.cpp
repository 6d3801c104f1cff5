/*
 * Keeps running totals under one mutex and prints them as Prometheus text. The Count methods add
 * to the totals as requests, proofs and submissions finish, and Text reads them all under the same
 * lock, so a scrape sees no half-counted proof. The queue and prover figures are not kept here:
 * the caller passes them in at the moment of the scrape.
 */
#include "tools/board/board_metrics.h"

#include <sstream>

namespace drovik {

namespace {

// The switch has no default, so a compiler can warn when a verdict is added without a label. The
// return after it covers a value outside the enum. A new verdict must also join the list in Text,
// or it is counted but not printed.
const char* VerdictLabel(Proof::Verdict verdict) {
  switch (verdict) {
    case Proof::Verdict::Proven:
      return "proven";
    case Proof::Verdict::NotProven:
      return "not_proven";
    case Proof::Verdict::Unfinished:
      return "unfinished";
    case Proof::Verdict::Damaged:
      return "damaged";
  }
  return "damaged";
}

// These strings are the label values in the metrics, so renaming one starts a new series and
// breaks queries on the old one. A new reason needs a place in the list in Text as well.
const char* RefusalLabel(Refusal refusal) {
  switch (refusal) {
    case Refusal::None:
      return "none";
    case Refusal::TooLarge:
      return "too_large";
    case Refusal::Damaged:
      return "damaged";
    case Refusal::Unfinished:
      return "unfinished";
    case Refusal::NotProven:
      return "not_proven";
    case Refusal::SamePlay:
      return "same_play";
    case Refusal::StoreUnavailable:
      return "store_unavailable";
    case Refusal::RateLimited:
      return "rate_limited";
    case Refusal::QueueFull:
      return "queue_full";
  }
  return "none";
}

}  // namespace

void BoardMetrics::CountRequest(int status) {
  std::lock_guard lock(mutex_);
  ++requests_[status];
}

// All the proof figures change under a single lock, which keeps the verdict counts, the sum and
// the buckets in step.
void BoardMetrics::CountProof(Proof::Verdict verdict, double seconds) {
  std::lock_guard lock(mutex_);
  ++proofs_[verdict];
  ++proofCount_;
  proofSecondsSum_ += seconds;
  // Buckets are cumulative, as Prometheus expects: a proof of 0.03 s adds one to each bucket from
  // 0.05 up to 10. One of 12 s adds to none of them and shows only in proofCount_, which is
  // printed as the +Inf bucket.
  for (size_t i = 0; i < kProofSecondsBuckets.size(); ++i)
    if (seconds <= kProofSecondsBuckets[i]) ++proofBuckets_[i];
}

void BoardMetrics::CountRefusal(Refusal refusal) {
  // Answer passes the refusal of every submission, stored ones included, so None has to be ignored
  // here.
  if (refusal == Refusal::None) return;
  std::lock_guard lock(mutex_);
  ++refusals_[refusal];
}

void BoardMetrics::CountStored(int status) {
  std::lock_guard lock(mutex_);
  // Any status but 201 counts as already there, so callers must pass nothing other than 200 or
  // 201.
  ++(status == 201 ? added_ : alreadyThere_);
}

std::string BoardMetrics::Text(size_t queueWaiting, size_t proversBusy, int provers) const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  // Proofs and refusals are written even at zero, so that a rate over them starts from the first
  // scrape.
  out << "# HELP drovik_board_requests_total HTTP requests answered, by status.\n"
         "# TYPE drovik_board_requests_total counter\n";
  // Statuses have no fixed list, so one appears only after its first request.
  for (const auto& [status, count] : requests_)
    out << "drovik_board_requests_total{status=\"" << status << "\"} " << count << '\n';

  out << "# HELP drovik_board_proofs_total Replays played again, by verdict.\n"
         "# TYPE drovik_board_proofs_total counter\n";
  for (Proof::Verdict verdict : {Proof::Verdict::Proven, Proof::Verdict::NotProven,
                                 Proof::Verdict::Unfinished, Proof::Verdict::Damaged}) {
    // find is used because this method is const and operator[] would insert a missing key; an
    // absent verdict prints as 0.
    const auto found = proofs_.find(verdict);
    out << "drovik_board_proofs_total{verdict=\"" << VerdictLabel(verdict) << "\"} "
        << (found == proofs_.end() ? 0 : found->second) << '\n';
  }

  out << "# HELP drovik_board_refusals_total Submissions not stored, by reason.\n"
         "# TYPE drovik_board_refusals_total counter\n";
  for (Refusal refusal :
       {Refusal::TooLarge, Refusal::Damaged, Refusal::Unfinished, Refusal::NotProven,
        Refusal::SamePlay, Refusal::StoreUnavailable, Refusal::RateLimited, Refusal::QueueFull}) {
    const auto found = refusals_.find(refusal);
    out << "drovik_board_refusals_total{reason=\"" << RefusalLabel(refusal) << "\"} "
        << (found == refusals_.end() ? 0 : found->second) << '\n';
  }

  out << "# HELP drovik_board_submissions_total Proven submissions, new or already stored.\n"
         "# TYPE drovik_board_submissions_total counter\n"
      << "drovik_board_submissions_total{outcome=\"added\"} " << added_ << '\n'
      << "drovik_board_submissions_total{outcome=\"already_there\"} " << alreadyThere_ << '\n';

  out << "# HELP drovik_board_queue_length Submissions waiting for a prover.\n"
         "# TYPE drovik_board_queue_length gauge\n"
      << "drovik_board_queue_length " << queueWaiting << '\n'
      << "# HELP drovik_board_provers_busy Provers at work.\n"
         "# TYPE drovik_board_provers_busy gauge\n"
      << "drovik_board_provers_busy " << proversBusy << '\n'
      << "# HELP drovik_board_provers Proving threads.\n"
         "# TYPE drovik_board_provers gauge\n"
      << "drovik_board_provers " << provers << '\n';

  out << "# HELP drovik_board_proof_seconds Time to play a submitted replay again.\n"
         "# TYPE drovik_board_proof_seconds histogram\n";
  // CountProof has already made these counts cumulative, so they are written as they are. Adding
  // them up here would count proofs twice.
  for (size_t i = 0; i < kProofSecondsBuckets.size(); ++i)
    out << "drovik_board_proof_seconds_bucket{le=\"" << kProofSecondsBuckets[i] << "\"} "
        << proofBuckets_[i] << '\n';
  // The +Inf bucket and the count line must agree, so both come from proofCount_.
  out << "drovik_board_proof_seconds_bucket{le=\"+Inf\"} " << proofCount_ << '\n'
      << "drovik_board_proof_seconds_sum " << proofSecondsSum_ << '\n'
      << "drovik_board_proof_seconds_count " << proofCount_ << '\n';
  return out.str();
}

}  // namespace drovik
