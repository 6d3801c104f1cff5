// The ranking as a web page rendered by the server: readable on a phone, no script, and every
// text that came in a replay written by HtmlText, so that a name is only ever shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board/run_store.h"

namespace drovik {

struct RankingView {
  std::vector<BoardEntry> runs;  // best first, from `offset`
  int64_t total = 0;
  int64_t offset = 0;
  int64_t limit = 0;
  bool canPlay = false;  // the browser version is served at /play/
};

std::string RankingPage(const RankingView& view);
// The page's style sheet, served beside it (the page's policy allows no inline style).
std::string_view RankingStyle();

}  // namespace drovik
