/*
 * Builds the ranking's HTML as one string, top to bottom: fixed head and introduction, an optional
 * play link, the table or a line saying why there is none, links to neighbouring pages, and a
 * footer. RankingPage reads nothing but the view it is given, so the caller must have fetched the
 * runs, total, offset and limit beforehand. Names and stamps pass through HtmlText before they
 * enter the markup; numbers go in as they are.
 */
#include "tools/board/ranking_page.h"

#include <algorithm>

#include "text/output_text.h"
#include "tools/board/board_json.h"

namespace drovik {

namespace {

// The text goes into the markup unescaped, so pass only fixed wording. The ampersand is written as
// an entity because it stands inside an attribute.
std::string PageLink(int64_t offset, int64_t limit, const char* text) {
  return "<a href=\"/?offset=" + std::to_string(offset) + "&amp;limit=" + std::to_string(limit) +
         "\">" + text + "</a>";
}

}  // namespace

std::string RankingPage(const RankingView& view) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Drovik: the proven ranking</title>\n"
      "<link rel=\"stylesheet\" href=\"/board.css\">\n</head>\n<body>\n<main>\n"
      "<h1>Drovik: the proven ranking</h1>\n"
      "<p class=\"about\">Every run on this board was sent in as a replay and played again here "
      "by the game's own rules; only the result of that play counts. A proof shows that the run "
      "is possible under the game's rules. It does not show who or what played it.</p>\n";
  if (view.canPlay) page += "<p><a href=\"/play/\">Play Drovik in your browser</a></p>\n";

  // An empty page has two causes: a total of 0 means the board itself is empty, while a positive
  // total means the offset lies past the last run.
  if (view.runs.empty()) {
    page +=
        view.total == 0 ? "<p>No run has been proven yet.</p>\n" : "<p>No runs on this page.</p>\n";
  } else {
    page +=
        "<table>\n<thead><tr><th class=\"rank\">Rank</th><th class=\"score\">Score</th>"
        "<th>Name</th><th class=\"date\">Date</th><th>Replay</th></tr></thead>\n<tbody>\n";
    for (const BoardEntry& run : view.runs) {
      // <bdi> isolates each name's direction from the cells around it, on top of the bidi
      // controls HtmlText takes out.
      page += "<tr><td class=\"rank\">" + std::to_string(run.rank) + "</td><td class=\"score\">" +
              std::to_string(run.score) + "</td><td class=\"name\"><bdi>" + HtmlText(run.name) +
              "</bdi></td><td class=\"date\"><bdi>" + HtmlText(run.stamp) +
              "</bdi></td><td><a href=\"" + ReplayPath(run.id) +
              "\" download>replay</a></td></tr>\n";
    }
    page += "</tbody>\n</table>\n";
  }

  const bool earlier = view.offset > 0;
  // Counts the runs actually shown, not the limit: with a total of 120, offset 50 and 50 runs give
  // 100 < 120, so more follow; offset 100 and 20 runs give 120, so none do.
  const bool later = view.offset + static_cast<int64_t>(view.runs.size()) < view.total;
  if (earlier || later) {
    page += "<nav>";
    // Clamped at the top of the board: offset 20 with limit 50 would give -30, so the link leads
    // to 0.
    if (earlier)
      page += PageLink(std::max<int64_t>(0, view.offset - view.limit), view.limit, "Better runs");
    if (earlier && later) page += " · ";
    if (later) page += PageLink(view.offset + view.limit, view.limit, "More runs");
    page += "</nav>\n";
  }

  page += "<footer>\n<p>" + std::to_string(view.total) +
          (view.total == 1 ? " proven run" : " proven runs") +
          ". Send yours with <code>drovik-scores submit FILE --to ADDRESS</code>; prove or watch "
          "any replay yourself with <code>drovik-scores replay FILE</code> or "
          "<code>drovik --replay FILE</code>. The same ranking as JSON: "
          "<a href=\"/api/runs\">/api/runs</a>.</p>\n</footer>\n"
          "</main>\n</body>\n</html>\n";
  return page;
}

std::string_view RankingStyle() {
  // The view points at a string literal, which lives as long as the program, so callers may keep
  // it without copying. The literal ends at the first closing parenthesis followed by a double
  // quote, so the CSS must not contain that pair.
  return R"(:root { color-scheme: light dark; font-family: system-ui, sans-serif; }
body { margin: 0; line-height: 1.4; }
main { max-width: 46rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.5rem; margin: 0 0 .5rem; }
.about { font-size: .95rem; opacity: .85; }
table { width: 100%; border-collapse: collapse; }
th, td { padding: .4rem .5rem; text-align: left; border-bottom: 1px solid rgba(128, 128, 128, .35); }
th { font-size: .85rem; }
td.rank, td.score, th.rank, th.score { text-align: right; font-variant-numeric: tabular-nums; }
td.score { font-weight: bold; }
td.name { overflow-wrap: anywhere; }
td.date { font-size: .85rem; white-space: nowrap; }
nav, footer { margin-top: 1rem; font-size: .9rem; }
code { overflow-wrap: anywhere; }
@media (max-width: 30rem) {
  main { padding: .5rem; }
  th, td { padding: .35rem .25rem; }
  td.date { white-space: normal; font-size: .75rem; }
}
)";
}

}  // namespace drovik
