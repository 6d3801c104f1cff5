#include "replay/replay_platform.h"

#include <algorithm>

namespace drovik {

namespace {

int32_t FieldSide(int32_t px, int32_t most) {
  return std::clamp(px, 1, most);
}

}  // namespace

bool PlayableField(const ReplayInput& input) {
  if (input.geometries.empty()) return false;
  const WindowGeometry& g = input.geometries.front();
  return g.clientWidth >= 1 && g.clientWidth <= kFieldWidth && g.clientHeight >= 1 &&
         g.clientHeight <= kFieldHeight;
}

ReplayPlatform::ReplayPlatform(const ReplayInput& input)
    : FileStore('/'),
      input_(input),
      visible_(
          FieldSide(input.geometries.empty() ? 1 : input.geometries[0].clientWidth, kFieldWidth),
          FieldSide(input.geometries.empty() ? 1 : input.geometries[0].clientHeight, kFieldHeight)),
      persistent_(visible_.surface().width, visible_.surface().height),
      lastGeometry_(input.geometries.empty() ? WindowGeometry{} : input.geometries.front()) {}

bool ReplayPlatform::AllUsed() const {
  return tick_ == input_.ticks.size() && event_ == input_.events.size() &&
         geometry_ == input_.geometries.size() && lineHeight_ == input_.lineHeights.size() &&
         dateTime_ == input_.dateTimes.size() && answer_ == input_.answers.size() &&
         text_ == input_.texts.size();
}

// Every event recorded for this pump, and those a handler's own nested pumps left, in the order
// they were delivered.
void ReplayPlatform::Pump() {
  const uint32_t pump = ++pumps_;
  while (event_ < input_.events.size() && input_.events[event_].pump <= pump) {
    Deliver(input_.events[event_++].event);
  }
}

void ReplayPlatform::Impossible(std::string what) {
  if (impossible_.empty()) impossible_ = std::move(what);
}

// A backend frees the pointer for a clip of its whole screen and otherwise holds it on the clip,
// kept relative to the client area (platform.h); the game clips right after it reads the geometry.
void ReplayPlatform::ClipCursor(const Rect32& rect) {
  const WindowGeometry& g = lastGeometry_;
  if (CoversScreen(rect, g.screenWidth, g.screenHeight)) {
    if (lane_) released_ = true;
    lane_.reset();
    return;
  }
  lane_ = Rect32{rect.left - g.clientLeft, rect.top - g.clientTop, rect.right - g.clientLeft,
                 rect.bottom - g.clientTop};
}

void ReplayPlatform::Deliver(const WindowEvent& event) {
  if (const auto* m = std::get_if<PointerMoved>(&event); m != nullptr && lane_) {
    // Exactly the positions EventQueue's hold can give: each inside the lane, a lane whose ends
    // cross held at its left end.
    const auto held = [](float v, int32_t low, int32_t high) {
      return v >= static_cast<float>(low) && v <= static_cast<float>(std::max(low, high));
    };
    if (!held(m->x, lane_->left, lane_->right) || !held(m->y, lane_->top, lane_->bottom))
      Impossible("a pointer position off the lane the run holds it on (event " +
                 std::to_string(event_) + ")");
  }
  if (handler_ == nullptr) return;
  WindowEvents& to = *handler_;
  std::visit(Visit{
                 [&](const PointerMoved& m) { to.MouseMove(m.buttons, m.shift, m.x, m.y); },
                 [&](const KeyPressed& k) { to.KeyDown(k.keyCode, k.shift); },
                 [&](const MenuChosen& c) { to.Click(c.command); },
                 [&](const Painted&) { to.Paint(); },
                 [&](const CloseAsked&) { to.Close(); },
             },
             event);
}

void ReplayPlatform::DrawText(Surface& target, int32_t /*x*/, int32_t /*y*/,
                              std::string_view /*utf8*/) {
  if (text_ >= input_.texts.size()) return;
  const TextPixels& text = input_.texts[text_++];
  if (text.width < 1 || text.width > kMaxReplayFieldPx || text.top < 0 || text.top >= target.height)
    return;
  // The band's rows are as wide as the surface the text was drawn on; whatever lies past this
  // one is not drawn.
  const uint64_t width = static_cast<uint64_t>(text.width);
  const uint64_t end = static_cast<uint64_t>(target.height - text.top) * width;
  uint64_t at = 0;
  for (const PixelRun& run : text.runs) {
    at += run.skip;
    for (uint32_t i = 0; i < run.length && at < end; ++i, ++at) {
      const auto column = static_cast<int32_t>(at % width);
      if (column < target.width)
        target.At(column, text.top + static_cast<int32_t>(at / width)) = run.colour;
    }
    if (at >= end) return;
  }
}

int32_t ReplayPlatform::LineHeight() {
  if (lineHeight_ < input_.lineHeights.size()) return input_.lineHeights[lineHeight_++];
  return input_.lineHeights.empty() ? 16 : input_.lineHeights.back();
}

WindowGeometry ReplayPlatform::Geometry() {
  if (geometry_ < input_.geometries.size()) lastGeometry_ = input_.geometries[geometry_++];
  return lastGeometry_;
}

uint32_t ReplayPlatform::GetTickCount() {
  if (tick_ >= input_.ticks.size()) throw ReplayExhausted{};
  const uint32_t tick = input_.ticks[tick_++];
  if (paced) paced(tick);
  return tick;
}

std::string ReplayPlatform::LocalDateTimeText() {
  return dateTime_ < input_.dateTimes.size() ? input_.dateTimes[dateTime_++] : std::string();
}

std::string ReplayPlatform::InputBox(std::string_view, std::string_view) {
  return answer_ < input_.answers.size() ? input_.answers[answer_++] : std::string();
}

}  // namespace drovik
