/*
 * Turns a recorded run into the bytes of a replay file and back. Encoding writes the result fields
 * plainly, packs the input into length-prefixed sections, and sends those through the range coder
 * as one body. Decoding takes the same steps in reverse, so each writer here has a reader that
 * must take the same fields in the same order. Readers report trouble by marking their ByteReader
 * damaged and may still return a partial value, which DecodeReplay throws away. One Allowance is
 * shared by the whole decoding and bounds the memory its counts can ask for.
 */
#include "replay/replay_file.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

#include "replay/byte_reader.h"
#include "replay/byte_writer.h"
#include "replay/float_bits.h"
#include "replay/range_decoder.h"
#include "replay/range_encoder.h"

namespace drovik {

namespace {

// These numbers are stored in the file, so changing one changes the format. The kind fills the low
// three bits of the tag and the flags lie above it: a move with new buttons and the same y is 0x08
// + 0x40 = 0x48.
enum EventKind : uint8_t { kMove = 0, kKey = 1, kMenu = 2, kPaint = 3, kClose = 4 };
constexpr uint8_t kKindMask = 0x07;
constexpr uint8_t kButtonsFollow = 0x08;
constexpr uint8_t kRawX = 0x10;
constexpr uint8_t kRawY = 0x20;
constexpr uint8_t kSameY = 0x40;
// Writer and reader both start a text from this colour; if they differed, runs that name no colour
// would come back wrong.
constexpr Colour kTextColour = 0xFFFFFF;
// At the smallest twips per pixel accepted, 0.5, this is 200,000,000 pixels, so the sums in
// FromStored stay within int32_t.
constexpr int32_t kFarTwips = 100'000'000;

// The memory a decoding may still take: each count read is charged for the items it asks for
// before any is made.
class Allowance {
 public:
  explicit Allowance(size_t bytes) : left_(bytes) {}
  bool Take(uint64_t count, size_t each) {
    // Dividing avoids the overflow that count * each could have. With 100 bytes left and items of
    // 8, a count of 12 passes and leaves 4, while 13 is refused and takes nothing. `each` must not
    // be zero.
    if (count > left_ / each) {
      spent_ = true;
      return false;
    }
    left_ -= static_cast<size_t>(count) * each;
    return true;
  }
  bool spent() const { return spent_; }

 private:
  size_t left_;
  bool spent_ = false;
};

// A count of items of `each` bytes in memory: damage when the allowance cannot hold them.
size_t CountOf(ByteReader& in, Allowance& allowance, size_t each) {
  const size_t count = in.Count();
  if (allowance.Take(count, each)) return count;
  // Zero leaves the caller's reserve and loop with nothing to do. The allowance also remembers the
  // refusal, which lets DecodeReplay tell an excessive claim from other damage.
  in.MarkDamaged();
  return 0;
}

// Pointer positions are whole pixels on every backend the game has; a fraction or a far-off value
// is still kept exactly, in four bytes.
bool WholePixel(float v) {
  // Below 2^24 a float holds each whole number exactly, so a step between two such positions can
  // be added back without rounding.
  return std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < (1 << 24);
}

// A pointer move's fields relative to the move before, which is where the run's bytes go.
struct MoveBasis {
  // Writer and reader both begin with these zeros and update them after a move only; keys, menu
  // choices, paints and closes leave them alone.
  int16_t buttons = 0;
  int16_t shift = 0;
  float x = 0;
  float y = 0;
};

void WriteEvents(ByteWriter& out, const std::vector<RecordedEvent>& events) {
  out.Unsigned(events.size());
  uint32_t pump = 0;
  MoveBasis basis;
  for (const RecordedEvent& recorded : events) {
    // Pumps do not fall during a recording, so the unsigned difference is small; events from the
    // same pump give 0.
    out.Unsigned(recorded.pump - pump);
    pump = recorded.pump;
    if (const auto* move = std::get_if<PointerMoved>(&recorded.event)) {
      uint8_t tag = kMove;
      const bool buttons = move->buttons != basis.buttons || move->shift != basis.shift;
      // A step needs a whole pixel at both ends, so the move after a fractional position is
      // written raw too, even if it is whole itself.
      const bool rawX = !WholePixel(move->x) || !WholePixel(basis.x);
      // Compared as bits, and tested before rawY, so an unchanged fractional y costs no bytes.
      // There is no such flag for x: an unchanged whole x is written as a step of 0.
      const bool sameY = FloatBits(move->y) == FloatBits(basis.y);
      const bool rawY = !sameY && (!WholePixel(move->y) || !WholePixel(basis.y));
      if (buttons) tag |= kButtonsFollow;
      if (rawX) tag |= kRawX;
      if (rawY) tag |= kRawY;
      if (sameY) tag |= kSameY;
      out.Byte(tag);
      if (buttons) {
        out.Signed(move->buttons);
        out.Signed(move->shift);
      }
      if (rawX) {
        out.Fixed32(FloatBits(move->x));
      } else {
        // From (200, 400) to (203, 400) with the same buttons, the tag is 0x40 and the one field
        // after it is the step 3.
        out.Signed(static_cast<int64_t>(move->x) - static_cast<int64_t>(basis.x));
      }
      if (rawY) {
        out.Fixed32(FloatBits(move->y));
      } else if (!sameY) {
        out.Signed(static_cast<int64_t>(move->y) - static_cast<int64_t>(basis.y));
      }
      basis = {move->buttons, move->shift, move->x, move->y};
    } else if (const auto* key = std::get_if<KeyPressed>(&recorded.event)) {
      out.Byte(kKey);
      out.Signed(key->keyCode);
      out.Signed(key->shift);
    } else if (const auto* menu = std::get_if<MenuChosen>(&recorded.event)) {
      out.Byte(kMenu);
      out.Unsigned(static_cast<uint64_t>(menu->command));
    } else if (std::holds_alternative<Painted>(recorded.event)) {
      out.Byte(kPaint);
    } else {
      // Whatever matched no branch above is written as a close, so a new kind of event needs its
      // own branch before this one.
      out.Byte(kClose);
    }
  }
}

int16_t Short(ByteReader& in) {
  const int32_t value = in.Signed32();
  // The narrowed value is still returned after damage; callers rely on the mark to have it
  // discarded.
  if (value < INT16_MIN || value > INT16_MAX) in.MarkDamaged();
  return static_cast<int16_t>(value);
}

std::vector<RecordedEvent> ReadEvents(ByteReader& in, Allowance& allowance) {
  std::vector<RecordedEvent> events;
  const size_t count = CountOf(in, allowance, sizeof(RecordedEvent));
  events.reserve(count);
  uint32_t pump = 0;
  MoveBasis basis;
  // Damage is tested between events, so the event in which it is found may still be pushed; the
  // decoding as a whole is then refused.
  for (size_t i = 0; i < count && !in.damaged(); ++i) {
    const uint32_t step = in.Unsigned32();
    // A sum past 32 bits would make the pump go back, which the writer's order cannot produce.
    if (step > UINT32_MAX - pump) in.MarkDamaged();
    pump += step;
    const uint8_t tag = in.Byte();
    switch (tag & kKindMask) {
      case kMove: {
        if (tag & 0x80) in.MarkDamaged();
        // Starts as a copy of the move before, so a field whose flag says it is unchanged needs no
        // further work.
        PointerMoved move{basis.buttons, basis.shift, basis.x, basis.y};
        if (tag & kButtonsFollow) {
          move.buttons = Short(in);
          move.shift = Short(in);
        }
        if (tag & kRawX) {
          move.x = BitsFloat(in.Fixed32());
        } else {
          // Added in 64 bits, where no 32-bit step can overflow; the check below then refuses a
          // sum that is not an exact whole pixel.
          move.x = static_cast<float>(static_cast<int64_t>(basis.x) + in.Signed32());
          if (!WholePixel(basis.x) || !WholePixel(move.x)) in.MarkDamaged();
        }
        if ((tag & kSameY) && (tag & kRawY)) in.MarkDamaged();
        if (tag & kRawY) {
          move.y = BitsFloat(in.Fixed32());
        } else if (!(tag & kSameY)) {
          move.y = static_cast<float>(static_cast<int64_t>(basis.y) + in.Signed32());
          if (!WholePixel(basis.y) || !WholePixel(move.y)) in.MarkDamaged();
        }
        // The comparisons are false for NaN, so a raw NaN is damage too. This also bounds the
        // basis, which the next move may convert to an integer.
        if (!PlausiblePosition(move.x) || !PlausiblePosition(move.y)) in.MarkDamaged();
        basis = {move.buttons, move.shift, move.x, move.y};
        events.push_back({pump, move});
        break;
      }
      case kKey: {
        // The whole tag must equal the kind, as flag bits have a meaning for moves alone; the
        // other kinds below are held to the same rule.
        if (tag != kKey) in.MarkDamaged();
        const int16_t keyCode = Short(in);
        const int16_t shift = Short(in);
        events.push_back({pump, KeyPressed{keyCode, shift}});
        break;
      }
      case kMenu: {
        const uint64_t command = in.Unsigned();
        // The command is stored as its number and must be below the count of entries in kMenuBar.
        if (tag != kMenu || command >= kMenuBar.size()) in.MarkDamaged();
        events.push_back({pump, MenuChosen{static_cast<MenuCommand>(command)}});
        break;
      }
      case kPaint:
        if (tag != kPaint) in.MarkDamaged();
        events.push_back({pump, Painted{}});
        break;
      case kClose:
        if (tag != kClose) in.MarkDamaged();
        events.push_back({pump, CloseAsked{}});
        break;
      default:
        // Kinds 5 to 7 fit in the three bits but are not in use.
        in.MarkDamaged();
    }
  }
  return events;
}

// The file keeps a geometry as the window's outer frame and the screen in twips, with the twips a
// pixel and the client size: eleven fields. The frame is the classic one, a 3-pixel border and
// the caption and menu bar above the client (40 pixels where the window system shows none), at 15
// twips a pixel, so every position comes back as the same pixels.
struct StoredGeometry {
  int32_t outerLeft = 0;
  int32_t outerTop = 0;
  int32_t outerWidth = 0;
  int32_t outerHeight = 0;
  int32_t screenWidth = 0;
  int32_t screenHeight = 0;
  float twipsPerPixelX = 0;
  float twipsPerPixelY = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
  WindowState state = WindowState::Normal;
};
constexpr int32_t kStoredTwipsPerPixel = 15;
constexpr int32_t kStoredBorderPx = 3;
constexpr int32_t kStoredAboveClientPx = 40;

// A client at (100, 140) of 400 by 300 with 40 pixels above it is stored as left 97 * 15 = 1455,
// top 100 * 15 = 1500, width 406 * 15 = 6090 and height 343 * 15 = 5145.
StoredGeometry Stored(const WindowGeometry& g) {
  const int32_t above = g.aboveClient.value_or(kStoredAboveClientPx);
  const auto twips = [](int32_t px) { return px * kStoredTwipsPerPixel; };
  return {twips(g.clientLeft - kStoredBorderPx),
          twips(g.clientTop - above),
          twips(g.clientWidth + 2 * kStoredBorderPx),
          twips(above + g.clientHeight + kStoredBorderPx),
          twips(g.screenWidth),
          twips(g.screenHeight),
          kStoredTwipsPerPixel,
          kStoredTwipsPerPixel,
          g.clientWidth,
          g.clientHeight,
          g.state};
}

WindowGeometry FromStored(const StoredGeometry& s) {
  const auto pixels = [](int32_t twips, float perPixel) {
    return static_cast<int32_t>(std::nearbyint(twips / static_cast<double>(perPixel)));
  };
  WindowGeometry g;
  // No field holds this height, so it is what remains of the frame: 5145 twips are 343 pixels,
  // less 300 of client and 3 of border gives 40. A geometry recorded without the value therefore
  // comes back with 40 rather than with none.
  const int32_t above = pixels(s.outerHeight, s.twipsPerPixelY) - s.clientHeight - kStoredBorderPx;
  g.clientLeft = pixels(s.outerLeft, s.twipsPerPixelX) + kStoredBorderPx;
  g.clientTop = pixels(s.outerTop, s.twipsPerPixelY) + above;
  g.clientWidth = s.clientWidth;
  g.clientHeight = s.clientHeight;
  g.aboveClient = above;
  g.screenWidth = pixels(s.screenWidth, s.twipsPerPixelX);
  g.screenHeight = pixels(s.screenHeight, s.twipsPerPixelY);
  g.state = s.state;
  return g;
}

void WriteGeometries(ByteWriter& out, const std::vector<WindowGeometry>& geometries) {
  out.Unsigned(geometries.size());
  std::optional<StoredGeometry> before;
  for (const WindowGeometry& geometry : geometries) {
    const StoredGeometry g = Stored(geometry);
    // The twips per pixel are left out because Stored gives the same constant for each geometry.
    // The first one has nothing before it and so is written in full.
    const bool same =
        before && g.outerLeft == before->outerLeft && g.outerTop == before->outerTop &&
        g.outerWidth == before->outerWidth && g.outerHeight == before->outerHeight &&
        g.screenWidth == before->screenWidth && g.screenHeight == before->screenHeight &&
        g.clientWidth == before->clientWidth && g.clientHeight == before->clientHeight &&
        g.state == before->state;
    before = g;
    out.Byte(same ? 0 : 1);
    if (same) continue;
    for (int32_t v :
         {g.outerLeft, g.outerTop, g.outerWidth, g.outerHeight, g.screenWidth, g.screenHeight})
      out.Signed(v);
    out.Fixed32(FloatBits(g.twipsPerPixelX));
    out.Fixed32(FloatBits(g.twipsPerPixelY));
    out.Signed(g.clientWidth);
    out.Signed(g.clientHeight);
    out.Unsigned(static_cast<uint64_t>(g.state));
  }
}

std::vector<WindowGeometry> ReadGeometries(ByteReader& in, Allowance& allowance) {
  std::vector<WindowGeometry> geometries;
  const size_t count = CountOf(in, allowance, sizeof(WindowGeometry));
  geometries.reserve(count);
  for (size_t i = 0; i < count && !in.damaged(); ++i) {
    const uint8_t flag = in.Byte();
    // A 0 on the first geometry has nothing to repeat; it falls through to the next test and
    // counts as damage.
    if (flag == 0 && !geometries.empty()) {
      geometries.push_back(geometries.back());
      continue;
    }
    if (flag != 1) {
      in.MarkDamaged();
      break;
    }
    StoredGeometry g;
    for (int32_t* v : {&g.outerLeft, &g.outerTop, &g.outerWidth, &g.outerHeight, &g.screenWidth,
                       &g.screenHeight})
      *v = in.Signed32();
    // Four arbitrary bytes can make a NaN, so the range test below is written as a negation, which
    // NaN fails.
    g.twipsPerPixelX = BitsFloat(in.Fixed32());
    g.twipsPerPixelY = BitsFloat(in.Fixed32());
    g.clientWidth = in.Signed32();
    g.clientHeight = in.Signed32();
    const uint64_t state = in.Unsigned();
    if (state > static_cast<uint64_t>(WindowState::Maximized)) in.MarkDamaged();
    // Positions and sizes the game divides and rounds to whole pixels: no screen has others.
    if (!(g.twipsPerPixelX >= 0.5f && g.twipsPerPixelX <= 1000.f) ||
        !(g.twipsPerPixelY >= 0.5f && g.twipsPerPixelY <= 1000.f))
      in.MarkDamaged();
    for (int32_t v : {g.outerLeft, g.outerTop, g.outerWidth, g.outerHeight, g.screenWidth,
                      g.screenHeight, g.clientWidth, g.clientHeight})
      if (v < -kFarTwips || v > kFarTwips) in.MarkDamaged();
    // Leaves before the conversion, so FromStored divides by checked values only and the cast to
    // WindowState gets a number in range.
    if (in.damaged()) break;
    g.state = static_cast<WindowState>(state);
    geometries.push_back(FromStored(g));
  }
  return geometries;
}

void WriteTexts(ByteWriter& out, const std::vector<TextPixels>& texts) {
  out.Unsigned(texts.size());
  for (const TextPixels& text : texts) {
    out.Signed(text.top);
    out.Signed(text.width);
    out.Unsigned(text.runs.size());
    // Texts are white: a run names its colour only when it is not the one before's.
    Colour colour = kTextColour;
    for (const PixelRun& run : text.runs) {
      const bool newColour = run.colour != colour;
      out.Unsigned(run.skip);
      // Widened first so that the shift keeps the top bit of a 32-bit length. A run of 5 pixels is
      // written as 10 in the current colour, or as 11 followed by its new colour.
      out.Unsigned((uint64_t{run.length} << 1) | (newColour ? 1 : 0));
      if (newColour) out.Unsigned(run.colour);
      colour = run.colour;
    }
  }
}

std::vector<TextPixels> ReadTexts(ByteReader& in, Allowance& allowance) {
  std::vector<TextPixels> texts;
  const size_t count = CountOf(in, allowance, sizeof(TextPixels));
  texts.reserve(count);
  for (size_t i = 0; i < count && !in.damaged(); ++i) {
    TextPixels text;
    text.top = in.Signed32();
    text.width = in.Signed32();
    // Charged for each text separately, on top of the TextPixels already paid for, since one text
    // can hold any number of runs.
    const size_t runs = CountOf(in, allowance, sizeof(PixelRun));
    text.runs.reserve(runs);
    Colour colour = kTextColour;
    for (size_t r = 0; r < runs && !in.damaged(); ++r) {
      PixelRun run;
      run.skip = in.Unsigned32();
      const uint64_t length = in.Unsigned();
      // A 32-bit length and the colour bit need 33 bits; anything higher would be lost in the cast
      // below.
      if (length >> 33 != 0) in.MarkDamaged();
      run.length = static_cast<uint32_t>(length >> 1);
      if (length & 1) {
        const uint32_t next = in.Unsigned32();
        if (next == colour) in.MarkDamaged();  // a writer names a colour only when it changes
        colour = next;
      }
      run.colour = colour;
      text.runs.push_back(run);
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

template <class Write>
void Section(ByteWriter& out, Write write) {
  // Written to a buffer of its own because the byte length goes in front of the content and is not
  // known until the content is done.
  ByteWriter section;
  write(section);
  out.Text(section.bytes());
}

// Reads one section whole: damage inside it, or bytes left over at its end, is damage.
template <class Read>
auto ReadSection(ByteReader& in, Read read) {
  const size_t length = in.Count();
  // The inner reader sees this section's bytes alone, so a wrong count inside it cannot run on
  // into the next section.
  ByteReader section(in.Raw(length));
  auto value = read(section);
  if (section.damaged() || !section.atEnd()) in.MarkDamaged();
  return value;
}

void WriteInput(ByteWriter& out, const ReplayInput& input);
ReplayInput ReadInput(ByteReader& in, Allowance& allowance);

}  // namespace

std::string EncodeReplay(const ReplayFile& replay) {
  ByteWriter out;
  out.Raw(kReplayMagic);
  out.Byte(kReplayFormatVersion);
  out.Text(replay.gameVersion);
  out.Signed(replay.finalScore);
  out.Text(replay.scoreCode);
  out.Text(replay.stamp);
  out.Text(replay.name);
  out.Text(replay.gameState);
  // Built apart from the header because its length before coding is written first; DecodeReplay
  // checks that length and gives it to the range decoder.
  ByteWriter body;
  WriteInput(body, replay.input);
  out.Unsigned(body.bytes().size());
  // The coded bytes have no length of their own and run to the end of the file, so nothing can be
  // written after them.
  out.Raw(RangeEncoder::Encode(body.bytes()));
  return out.Take();
}

namespace {

// The order of the sections is the format: they carry no names, and ReadInput takes them in this
// same order.
void WriteInput(ByteWriter& out, const ReplayInput& input) {
  Section(out, [&](ByteWriter& s) {
    s.Unsigned(input.ticks.size());
    uint32_t before = 0;
    for (uint32_t tick : input.ticks) {
      // The subtraction wraps, so a count that goes from 4294967290 to 4 is written as 10. The
      // first reading is written whole, being less 0.
      s.Unsigned(tick - before);
      before = tick;
    }
  });
  Section(out, [&](ByteWriter& s) { WriteEvents(s, input.events); });
  Section(out, [&](ByteWriter& s) { WriteGeometries(s, input.geometries); });
  Section(out, [&](ByteWriter& s) {
    s.Unsigned(input.lineHeights.size());
    for (int32_t height : input.lineHeights) s.Signed(height);
  });
  for (const std::vector<std::string>* texts : {&input.dateTimes, &input.answers}) {
    Section(out, [&](ByteWriter& s) {
      s.Unsigned(texts->size());
      for (const std::string& text : *texts) s.Text(text);
    });
  }
  Section(out, [&](ByteWriter& s) { WriteTexts(s, input.texts); });
}

}  // namespace

DecodedReplay DecodeReplay(std::string_view bytes) {
  static constexpr const char* kMoreThanItHolds =
      "it claims more input than a file of its size holds";
  if (!bytes.starts_with(kReplayMagic)) return {std::nullopt, "not a Drovik replay"};
  ByteReader in(bytes.substr(kReplayMagic.size()));
  const uint8_t version = in.Byte();
  // Tested before the other fields are used, since their layout belongs to the version. A file
  // that ends before this byte is reported as damaged further down.
  if (!in.damaged() && version != kReplayFormatVersion)
    return {std::nullopt, "a replay of format version " + std::to_string(version) +
                              ", which this build cannot read"};
  ReplayFile replay;
  replay.gameVersion = in.Text();
  replay.finalScore = in.Signed32();
  replay.scoreCode = in.Text();
  replay.stamp = in.Text();
  replay.name = in.Text();
  replay.gameState = in.Text();
  const uint64_t length = in.Unsigned();
  const std::string_view coded = in.Raw(in.left());
  // Counted in 64 bits: a size_t of 32 bits cannot hold what a large file allows.
  Allowance allowance(static_cast<size_t>(std::min<uint64_t>(
      uint64_t{kDecodedBytesPerFileByte} * bytes.size() + kDecodedBytesFloor, SIZE_MAX)));
  // The coder takes a run's streams to a half or a quarter; only a made-up stream, as regular as
  // no run is, comes near the fortieth of a byte its model can code a byte in. Refused before it
  // is decoded, such a file costs nothing.
  if (in.damaged()) return {std::nullopt, "the replay is damaged"};
  // With 1,000 coded bytes the claimed length may be at most 24 * 1,016 = 24,384. The body itself
  // is charged here, so the lists read from it share what is left.
  if (length > kMaxReplayBytes || length > 24 * (coded.size() + 16) || !allowance.Take(length, 1))
    return {std::nullopt, kMoreThanItHolds};
  const std::optional<std::string> body = RangeDecoder::Decode(coded, length);
  if (!body) return {std::nullopt, "the replay is damaged"};
  // The reader works on the bytes of body, which must stay alive until ReadInput is done.
  ByteReader streams(*body);
  replay.input = ReadInput(streams, allowance);
  // Tested before damage, because a refused count also marks the reader damaged and the player
  // would get the less exact message.
  if (allowance.spent()) return {std::nullopt, kMoreThanItHolds};
  if (streams.damaged() || !streams.atEnd()) return {std::nullopt, "the replay is damaged"};
  // Whoever receives a decoded replay can count on at least one geometry.
  if (replay.input.geometries.empty()) return {std::nullopt, "the replay records no window"};
  return {std::move(replay), {}};
}

namespace {

ReplayInput ReadInput(ByteReader& in, Allowance& allowance) {
  ReplayInput input;
  input.ticks = ReadSection(in, [&](ByteReader& s) {
    std::vector<uint32_t> ticks;
    const size_t count = CountOf(s, allowance, sizeof(uint32_t));
    ticks.reserve(count);
    uint32_t tick = 0;
    for (size_t i = 0; i < count && !s.damaged(); ++i) {
      // Wraps on purpose, undoing the writer's subtraction: 4294967290 + 10 gives 4. A wrap is
      // valid here, unlike in the pump count.
      tick += s.Unsigned32();
      ticks.push_back(tick);
    }
    return ticks;
  });
  input.events = ReadSection(in, [&](ByteReader& s) { return ReadEvents(s, allowance); });
  input.geometries = ReadSection(in, [&](ByteReader& s) { return ReadGeometries(s, allowance); });
  input.lineHeights = ReadSection(in, [&](ByteReader& s) {
    std::vector<int32_t> heights;
    const size_t count = CountOf(s, allowance, sizeof(int32_t));
    heights.reserve(count);
    for (size_t i = 0; i < count && !s.damaged(); ++i) heights.push_back(s.Signed32());
    return heights;
  });
  for (std::vector<std::string>* texts : {&input.dateTimes, &input.answers}) {
    *texts = ReadSection(in, [&](ByteReader& s) {
      std::vector<std::string> all;
      const size_t count = CountOf(s, allowance, sizeof(std::string));
      all.reserve(count);
      for (size_t i = 0; i < count && !s.damaged(); ++i) {
        all.push_back(s.Text());
        // CountOf paid for the string objects alone, so the characters are charged as they arrive.
        if (!allowance.Take(all.back().size(), 1)) s.MarkDamaged();
      }
      return all;
    });
  }
  input.texts = ReadSection(in, [&](ByteReader& s) { return ReadTexts(s, allowance); });
  return input;
}

}  // namespace

}  // namespace drovik
