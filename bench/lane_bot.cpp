#include "bench/lane_bot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drovik::bench {

namespace {

// For each column that `black` allows: the nearest column marked in `before` that reaches it
// along allowed columns within `reach` columns, or -1.
template <typename Black>
std::vector<int32_t> Spread(const std::vector<bool>& before, int32_t reach, Black black) {
  const auto width = static_cast<int32_t>(before.size());
  std::vector<int32_t> from(before.size(), -1);
  int32_t last = -1;
  for (int32_t c = 0; c < width; ++c) {
    if (!black(c)) {
      last = -1;
      continue;
    }
    if (before[c]) last = c;
    if (last >= 0 && c - last <= reach) from[c] = last;
  }
  last = -1;
  for (int32_t c = width - 1; c >= 0; --c) {
    if (!black(c)) {
      last = -1;
      continue;
    }
    if (before[c]) last = c;
    if (last >= 0 && last - c <= reach && (from[c] < 0 || last - c < c - from[c])) from[c] = last;
  }
  return from;
}

// The middle of the widest run of consecutive reached columns.
int32_t MiddleOfWidest(const std::vector<int32_t>& from) {
  int32_t best = -1, bestWidth = 0;
  for (size_t c = 0; c < from.size();) {
    if (from[c] < 0) {
      ++c;
      continue;
    }
    size_t end = c;
    while (end < from.size() && from[end] >= 0) ++end;
    if (static_cast<int32_t>(end - c) > bestWidth) {
      bestWidth = static_cast<int32_t>(end - c);
      best = static_cast<int32_t>((c + end - 1) / 2);
    }
    c = end;
  }
  return best;
}

}  // namespace

int32_t LaneBot::NextX(const Surface& field, const LaneSpan& lane, int32_t x, int32_t rowsPerStep) {
  const int32_t width = lane.right - lane.left + 1;
  const int32_t rows = std::max(rowsPerStep, 1);
  // Above the field nothing is drawn yet: the bot cannot see what will come from there.
  const auto black = [&](int32_t column, int32_t row) {
    return row < 0 || field.At(lane.left + column, row) == 0;
  };
  const int32_t start = std::clamp(x - lane.left, 0, width - 1);

  from_.clear();
  std::vector<bool> reached(static_cast<size_t>(width), false);
  reached[static_cast<size_t>(start)] = true;
  for (int32_t ahead = 0;; ++ahead) {
    // The row on the lane after `ahead` more steps. The step after that tests it and the
    // `rows` - 1 rows above it, one before each of its scroll passes, while the pointer stands.
    const int32_t row = lane.row - rows * ahead;
    const int32_t reach = ahead == 0 ? maxMovePx_ : maxMovePx_ * movesBetweenSteps_;
    std::vector<int32_t> from =
        Spread(reached, reach, [&](int32_t column) { return black(column, row); });
    bool any = false;
    for (int32_t c = 0; c < width; ++c) {
      for (int32_t pass = 1; pass < rows && from[c] >= 0; ++pass)
        if (!black(c, row - pass)) from[c] = -1;
      reached[c] = from[c] >= 0;
      any = any || reached[c];
    }
    if (!any) break;
    from_.push_back(std::move(from));
    if (row - rows < 0) break;  // the next step's rows are not drawn yet
  }

  if (from_.empty()) {
    // No way through the next step: the column black the highest, within one move.
    int32_t best = start, bestHeight = -1;
    for (int32_t c = std::max(0, start - maxMovePx_); c <= std::min(width - 1, start + maxMovePx_);
         ++c) {
      int32_t height = 0;
      while (lane.row - height >= 0 && black(c, lane.row - height)) ++height;
      if (height > bestHeight) {
        bestHeight = height;
        best = c;
      }
    }
    return lane.left + best;
  }

  // Back from the middle of the widest way at the farthest step to this move's column.
  int32_t planned = MiddleOfWidest(from_.back());
  int32_t afterFirst = -1;
  for (size_t ahead = from_.size() - 1; ahead > 0; --ahead) {
    afterFirst = planned;
    planned = from_[ahead][static_cast<size_t>(planned)];
  }
  // A column this move may land on: safe through the coming step, and still on the way planned
  // for the step after it.
  const auto safe = [&](int32_t column) {
    if (column < 0 || column >= width || from_[0][static_cast<size_t>(column)] < 0) return false;
    if (afterFirst < 0) return true;
    if (std::abs(afterFirst - column) > maxMovePx_ * movesBetweenSteps_) return false;
    for (int32_t c = std::min(column, afterFirst); c <= std::max(column, afterFirst); ++c)
      if (!black(c, lane.row - rows)) return false;
    return true;
  };
  // A hand covers part of the way in one report, more or less of it each time; at the column it
  // wanted it still wavers by a few pixels.
  if (planned != start) {
    const double part = std::uniform_real_distribution<double>(0.35, 1.0)(random_);
    const auto partWay = start + static_cast<int32_t>(std::lround((planned - start) * part));
    return lane.left + (partWay != start && safe(partWay) ? partWay : planned);
  }
  std::uniform_int_distribution<int32_t> waver(-3, 3);
  for (int tries = 0; tries < 4; ++tries) {
    const int32_t beside = start + waver(random_);
    if (beside != start && safe(beside)) return lane.left + beside;
  }
  return x;
}

}  // namespace drovik::bench
