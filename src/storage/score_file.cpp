#include "storage/score_file.h"

#include <algorithm>
#include <limits>

#include "text/num_text.h"

namespace drovik {

namespace {

constexpr char kSeparator = '\x02';
constexpr int kEntries = HighScoreTable::kSize;
// Added to the score sum before it is written, taken off again when it is read.
constexpr int16_t kCheckOffset = 7919;
// A number with more integer digits is far outside the 32-bit range, with or without the offset.
constexpr int kMaxIntegerDigits = 12;
// An exponent this large already pushes any number out of range or to zero.
constexpr int64_t kExponentLimit = int64_t{1} << 40;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// Written in full even beyond 32 bits. A table read from a file has a sum within 32 bits and so
// comes back whole from the file it is saved to; only a game over in a table of edited, huge
// scores can push the sum beyond, and the next load then reports the file as damaged.
std::string CheckText(int64_t value) {
  std::string text = value >= 0 ? " " : "";
  text += std::to_string(value);
  return text;
}

size_t DigitRun(std::string_view text, size_t from) {
  size_t end = from;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return end - from;
}

}  // namespace

std::optional<int64_t> LeadingNumber(std::string_view text, int64_t minus) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::string_view whole = text.substr(at, DigitRun(text, at));
  at += whole.size();
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    fraction = text.substr(at + 1, DigitRun(text, at + 1));
    at += 1 + fraction.size();
  }
  if (whole.empty() && fraction.empty()) return -minus;

  int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
    size_t digitsAt = at + 1;
    bool negativeExponent = false;
    if (digitsAt < text.size() && (text[digitsAt] == '+' || text[digitsAt] == '-'))
      negativeExponent = text[digitsAt++] == '-';
    // An "E" without digits after it is not an exponent; the number ends before it.
    for (size_t i = digitsAt; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), kExponentLimit);
    if (negativeExponent) exponent = -exponent;
  }

  // The digits of whole and fraction read as one string, with the point `point` digits in.
  const auto total = static_cast<int64_t>(whole.size() + fraction.size());
  const auto digitAt = [&](int64_t i) -> int {
    if (i < 0 || i >= total) return 0;
    const auto u = static_cast<size_t>(i);
    return (u < whole.size() ? whole[u] : fraction[u - whole.size()]) - '0';
  };
  int64_t first = 0;
  while (first < total && digitAt(first) == 0) ++first;
  if (first == total) return -minus;
  const int64_t point = static_cast<int64_t>(whole.size()) + exponent;
  if (point - first > kMaxIntegerDigits) return std::nullopt;

  int64_t magnitude = 0;
  for (int64_t i = first; i < point; ++i) magnitude = magnitude * 10 + digitAt(i);
  // What follows the point, against one half: all that rounding needs to know of it.
  const auto nonZeroFrom = [&](int64_t from) {
    for (int64_t i = std::max(from, first); i < total; ++i)
      if (digitAt(i) != 0) return true;
    return false;
  };
  enum class Part { None, BelowHalf, Half, AboveHalf };
  Part part = Part::None;
  const int firstFraction = point >= 0 ? digitAt(point) : 0;
  if (firstFraction > 5) {
    part = Part::AboveHalf;
  } else if (firstFraction == 5) {
    part = nonZeroFrom(point + 1) ? Part::AboveHalf : Part::Half;
  } else if (nonZeroFrom(std::max<int64_t>(point, 0))) {
    part = Part::BelowHalf;
  }
  // As a whole number below the value and a part above it, so that the subtraction comes first
  // and the rounding after it.
  int64_t below = negative ? -magnitude : magnitude;
  if (negative && part != Part::None) {
    below -= 1;
    if (part == Part::BelowHalf) {
      part = Part::AboveHalf;
    } else if (part == Part::AboveHalf) {
      part = Part::BelowHalf;
    }
  }
  below -= minus;
  switch (part) {
    case Part::None:
    case Part::BelowHalf:
      return below;
    case Part::AboveHalf:
      return below + 1;
    case Part::Half:
      return (below & 1) == 0 ? below : below + 1;
  }
  return below;
}

std::string ScoreFileBytes(const HighScoreTable& table) {
  std::string plain;
  int64_t sum = 0;
  for (int i = 1; i <= kEntries; ++i) {
    const HighScoreEntry& entry = table.at(i);
    sum += entry.score;
    plain += NumText(entry.score);
    plain += kSeparator;
    plain += entry.stamp;
    plain += kSeparator;
    plain += entry.name;
    plain += kSeparator;
  }
  plain += CheckText(sum + kCheckOffset);
  return ScrambleDigits(plain) + "\r\n";
}

LoadOutcome ParseScoreFile(std::string_view bytes, HighScoreTable& table) {
  const auto fail = [&table](LoadOutcome outcome) {
    table.Clear();
    return outcome;
  };

  // The first line is the stored line, all of it: a comma or a double quote in a name is kept.
  const size_t start = std::min(bytes.find_first_not_of(' '), bytes.size());
  const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
  if (end == start) return fail(LoadOutcome::Damaged);
  const std::string plain = UnscrambleDigits(bytes.substr(start, end - start));

  std::string_view rest = plain;
  const auto takeField = [&rest](std::string_view& field) {
    const size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) return false;
    field = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return true;
  };
  for (int i = 1; i <= kEntries; ++i) {
    std::string_view score, stamp, name;
    if (!takeField(score) || !takeField(stamp) || !takeField(name))
      return fail(LoadOutcome::Damaged);
    const std::optional<int64_t> value = LeadingNumber(score);
    if (!value || !FitsInt32(*value)) return fail(LoadOutcome::Damaged);
    table.at(i) = {static_cast<int32_t>(*value), std::string(stamp), std::string(name)};
  }
  // The check value's offset comes off before it is rounded.
  const std::optional<int64_t> check = LeadingNumber(rest, kCheckOffset);
  if (!check || !FitsInt32(*check)) return fail(LoadOutcome::Damaged);
  // The scores add up in 32 bits: a running sum that leaves them is damage, even where a later
  // score would bring it back.
  int32_t sum = 0;
  for (int i = 1; i <= kEntries; ++i) {
    const int64_t next = int64_t{sum} + table.at(i).score;
    if (!FitsInt32(next)) return fail(LoadOutcome::Damaged);
    sum = static_cast<int32_t>(next);
  }
  if (*check != sum) return fail(LoadOutcome::Mismatch);
  return LoadOutcome::Ok;
}

LoadOutcome CheckScoreFile(std::string_view bytes, HighScoreTable& table) {
  if (bytes.size() > kMaxScoreFileBytes) {
    table.Clear();
    return LoadOutcome::Damaged;
  }
  return ParseScoreFile(bytes, table);
}

const char* RefusedMessage(LoadOutcome outcome) {
  return outcome == LoadOutcome::Mismatch ? kMismatchMessage : kDamageMessage;
}

std::optional<std::string> ScoreFilePath(FileStore& files) {
  const std::optional<std::string> folder = files.DataFolder();
  if (!folder) return std::nullopt;
  return files.PathIn(*folder, kScoreFileName);
}

std::string ReadFailedMessage(const std::string& path, const std::string& why) {
  return "Drovik could not read its scores from " + path + " (" + why +
         ").\rThe game goes on without them and leaves the file as it is.";
}

bool ScoreFile::Exists() {
  const std::optional<std::string> path = ScoreFilePath(files_);
  return path && files_.FileExists(*path);
}

void ScoreFile::Load(HighScoreTable& table) {
  const std::optional<std::string> path = ScoreFilePath(files_);
  if (!path) return;
  const FileReadResult file = files_.ReadFile(*path, kMaxScoreFileBytes);
  if (file.status == FileReadResult::Status::Unreadable) {
    dialogs_.MessageBox(ReadFailedMessage(*path, file.why), kAppTitle, BoxText::Plain);
    table.Clear();
    return;
  }
  // Read aside, so that the table keeps its entries while the player reads a message. A file gone
  // since it was seen, or far too large, is damage.
  HighScoreTable read;
  const LoadOutcome outcome = file.status == FileReadResult::Status::Ok
                                  ? CheckScoreFile(file.bytes, read)
                                  : LoadOutcome::Damaged;
  if (file.status == FileReadResult::Status::Ok) known_ = file.bytes;
  if (outcome == LoadOutcome::Ok) {
    table = std::move(read);
    return;
  }
  dialogs_.MessageBox(RefusedMessage(outcome), kAppTitle, BoxText::Plain);
  table.Clear();
}

std::string ScoreFile::Save(HighScoreTable& table, const std::optional<HighScoreEntry>& entry) {
  const std::optional<std::string> path = ScoreFilePath(files_);
  if (!path) {
    const std::string why = "The system names no folder for the game's data.";
    dialogs_.MessageBox(std::string(kSaveFailedMessage) + "\r" + why, kAppTitle, BoxText::Plain);
    return why;
  }
  std::optional<std::string> unreadable;
  std::string written;
  const std::string why = files_.UpdateAtomically(
      *path, kMaxScoreFileBytes, [&](const FileReadResult& now) -> std::optional<std::string> {
        if (now.status == FileReadResult::Status::Unreadable) {
          unreadable = now.why;
          return std::nullopt;
        }
        HighScoreTable theirs;
        const bool changed = now.status == FileReadResult::Status::Ok &&
                             (!known_ || now.bytes != *known_) &&
                             ParseScoreFile(now.bytes, theirs) == LoadOutcome::Ok;
        // Another game saved since: its table, with this run in it, is the table from now on. A
        // damaged or unchanged file is replaced by this game's table, as it always is.
        if (changed) {
          if (entry) theirs.Insert(*entry);
          table = std::move(theirs);
        }
        written = ScoreFileBytes(table);
        return written;
      });
  if (unreadable) {
    // Said once: every later game over would say it again.
    if (!toldNotSaved_)
      dialogs_.MessageBox("Drovik did not save the scores: " + *path + " could not be read (" +
                              *unreadable + "), so it is left as it is.",
                          kAppTitle, BoxText::Plain);
    toldNotSaved_ = true;
    return *path + " could not be read (" + *unreadable + ")";
  }
  // The game goes on: the table stays in memory and the next game over tries again.
  if (!why.empty()) {
    dialogs_.MessageBox(std::string(kSaveFailedMessage) + "\r" + why, kAppTitle, BoxText::Plain);
    return why;
  }
  known_ = written;
  return {};
}

}  // namespace drovik
