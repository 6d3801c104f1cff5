// The ranking's schema on both engines, as the steps that build it: step N takes a database
// from version N to N + 1, and the version reached is kept in schema_version. A store migrates
// on open; a step, once released, is never edited (databases in use already ran it): a change
// is a new step.
#pragma once

#include <cstdint>

namespace drovik {

inline constexpr int64_t kSchemaVersion = 2;

// The columns of an entry in the order the stores read them; the rank comes after, when asked.
inline constexpr const char* kEntryColumns =
    "id, score, code, name, stamp, replay_sha256, play_key, submitted_at";
// An entry with its rank: how many stand before it (a higher score, or the same score submitted
// earlier), plus one. Completed by the column that picks the entry and its placeholder.
inline constexpr const char* kSelectEntryWithRank =
    "SELECT e.id, e.score, e.code, e.name, e.stamp, e.replay_sha256, e.play_key, e.submitted_at, "
    "1 + (SELECT count(*) FROM entries b WHERE b.score > e.score) "
    "+ (SELECT count(*) FROM entries b WHERE b.score = e.score AND b.id < e.id) "
    "FROM entries e WHERE e.";

inline constexpr const char* kSqliteMigrations[kSchemaVersion] = {
    // 1: entries, and their replays' bytes apart so that reading the ranking never pages them in.
    // The database alone decides what is new: one entry per replay's bytes, one per play.
    "CREATE TABLE entries ("
    "  id INTEGER PRIMARY KEY,"
    "  score INTEGER NOT NULL,"
    "  code TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  stamp TEXT NOT NULL,"
    "  replay_sha256 TEXT NOT NULL UNIQUE CHECK (length(replay_sha256) = 64),"
    "  play_key TEXT NOT NULL UNIQUE CHECK (length(play_key) > 0),"
    "  submitted_at INTEGER NOT NULL);"
    "CREATE TABLE replays ("
    "  entry_id INTEGER PRIMARY KEY REFERENCES entries (id),"
    "  bytes BLOB NOT NULL CHECK (length(bytes) > 0));",
    // 2: the ranking read in its own order from an index, and the count kept rather than
    // counted, so that a page of the ranking costs the same with a hundred thousand entries.
    "CREATE INDEX entries_best_first ON entries (score DESC, id);"
    "CREATE TABLE entry_count (n INTEGER NOT NULL);"
    "INSERT INTO entry_count (n) SELECT count(*) FROM entries;",
};

inline constexpr const char* kPostgresMigrations[kSchemaVersion] = {
    "CREATE TABLE entries ("
    "  id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
    "  score integer NOT NULL,"
    "  code text NOT NULL,"
    "  name text NOT NULL,"
    "  stamp text NOT NULL,"
    "  replay_sha256 text NOT NULL UNIQUE CHECK (length(replay_sha256) = 64),"
    "  play_key text NOT NULL UNIQUE CHECK (length(play_key) > 0),"
    "  submitted_at bigint NOT NULL);"
    "CREATE TABLE replays ("
    "  entry_id bigint PRIMARY KEY REFERENCES entries (id),"
    "  bytes bytea NOT NULL CHECK (octet_length(bytes) > 0));",
    "CREATE INDEX entries_best_first ON entries (score DESC, id);"
    "CREATE TABLE entry_count (n bigint NOT NULL);"
    "INSERT INTO entry_count (n) SELECT count(*) FROM entries;",
};

}  // namespace drovik
