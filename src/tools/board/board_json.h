// The ranking's JSON answers: an entry, a page of the ranking, a refusal. Every text in them is
// a JSON string made by JsonString, whatever bytes a name holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/run_store.h"

namespace drovik {

// {"id", "score", "code", "name", "stamp", "rank", "sha256", "submitted", "replay"}
std::string EntryJson(const BoardEntry& entry);
// {"total", "limit", "offset", "runs": [entries]}
std::string RankingJson(const std::vector<BoardEntry>& runs, int64_t total, int64_t limit,
                        int64_t offset);
// {"error": reason}, with the entry it concerns when there is one.
std::string ErrorJson(const std::string& reason, const std::optional<BoardEntry>& entry = {});
// Where an entry's stored bytes are served.
std::string ReplayPath(int64_t id);
// Seconds since 1970 as "YYYY-MM-DDTHH:MM:SSZ".
std::string UtcTime(int64_t seconds);

}  // namespace drovik
