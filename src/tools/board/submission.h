// One submitted replay, from the request's body to what the ranking stores: proven by the game's
// rules first, so that only the proven result is ever stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/board/run_store.h"

namespace drovik {

inline constexpr size_t kMaxSubmittedBytes = size_t{1} << 20;

struct Submission {
  int status = 500;    // the HTTP status: 201 stored, 200 already there, 409/422 refused, 413
  std::string reason;  // why it was refused, in a few words; empty when stored
  std::optional<BoardEntry> entry;
};

Submission SubmitReplay(RunStore& store, std::string_view replay);

}  // namespace drovik
