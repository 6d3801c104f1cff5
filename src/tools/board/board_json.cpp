/*
 * Builds the JSON answers by joining strings, with numbers written bare and texts passed through
 * JsonString. EntryJson is the shared piece: RankingJson repeats it for a page of runs and
 * ErrorJson attaches it to a refusal.
 */
#include "tools/board/board_json.h"

#include <ctime>

#include "text/output_text.h"

namespace drovik {

// The server's download route matches this same shape, so the two must change together.
std::string ReplayPath(int64_t id) {
  return "/runs/" + std::to_string(id) + ".drovik-replay";
}

std::string UtcTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  // gmtime_r fills the caller's own tm, so request threads can format times at once without
  // sharing a buffer.
  gmtime_r(&t, &utc);
  char text[32];
  // Zero gives "1970-01-01T00:00:00Z": 20 characters and the terminator, well within the 32 bytes.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string EntryJson(const BoardEntry& entry) {
  return "{\"id\": " + std::to_string(entry.id) + ", \"score\": " + std::to_string(entry.score) +
         ", \"code\": " + JsonString(entry.code) + ", \"name\": " + JsonString(entry.name) +
         ", \"stamp\": " + JsonString(entry.stamp) + ", \"rank\": " + std::to_string(entry.rank) +
         ", \"sha256\": " + JsonString(entry.replaySha256) +
         ", \"submitted\": " + JsonString(UtcTime(entry.submittedAt)) +
         ", \"replay\": " + JsonString(ReplayPath(entry.id)) + "}";
}

std::string RankingJson(const std::vector<BoardEntry>& runs, int64_t total, int64_t limit,
                        int64_t offset) {
  std::string json = "{\"total\": " + std::to_string(total) +
                     ", \"limit\": " + std::to_string(limit) +
                     ", \"offset\": " + std::to_string(offset) + ", \"runs\": [";
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) json += ", ";
    json += EntryJson(runs[i]);
  }
  return json + "]}";
}

std::string ErrorJson(const std::string& reason, const std::optional<BoardEntry>& entry) {
  std::string json = "{\"error\": " + JsonString(reason);
  if (entry) json += ", \"entry\": " + EntryJson(*entry);
  return json + "}";
}

}  // namespace drovik
