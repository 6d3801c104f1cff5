// The one event plumbing every backend uses: what reaches the game, in which order, and where the
// lane holds the pointer (every edge inclusive).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/event_queue.h"

namespace drovik {
namespace {

class Recorder : public WindowEvents {
 public:
  std::vector<std::string> log;
  EventQueue* pumpAgain = nullptr;  // the first click pumps again inside its handler

  void Paint() override { log.push_back("Paint"); }
  void MouseMove(int16_t, int16_t, float x, float y) override {
    log.push_back("Move " + std::to_string(static_cast<int>(x)) + "," +
                  std::to_string(static_cast<int>(y)));
  }
  void KeyDown(int16_t keyCode, int16_t) override {
    log.push_back("Key " + std::to_string(keyCode));
  }
  void Click(MenuCommand command) override {
    log.push_back("Click " + std::to_string(static_cast<int>(command)));
    if (pumpAgain != nullptr) {
      EventQueue* queue = pumpAgain;
      pumpAgain = nullptr;
      queue->RunPending();
    }
  }
  void Close() override { log.push_back("Close"); }
};

TEST(EventQueueTest, TheLaneHoldsPositionsOnItsEdgesInclusive) {
  EventQueue queue;
  Recorder game;
  queue.Attach(&game);
  // Screen lane from (105, 320) to (552, 320); the client's corner stands at (100, 100).
  queue.HoldPointerIn({105, 320, 552, 320}, 100, 100);
  const struct {
    float x, y;
    const char* seen;
  } cases[] = {
      {0, 0, "Move 5,220"},       {5, 220, "Move 5,220"},     {452, 220, "Move 452,220"},
      {453, 221, "Move 452,220"}, {449, 299, "Move 449,220"}, {-40, 500, "Move 5,220"},
  };
  for (const auto& c : cases) {
    game.log.clear();
    queue.Post(PointerMoved{0, 0, c.x, c.y});
    queue.RunPending();
    EXPECT_EQ(game.log, std::vector<std::string>{c.seen}) << c.x << "," << c.y;
  }
  queue.FreePointer();
  game.log.clear();
  queue.Post(PointerMoved{0, 0, -40, 500});
  queue.RunPending();
  EXPECT_EQ(game.log, std::vector<std::string>{"Move -40,500"});
}

TEST(EventQueueTest, EventsRunInOrderNestedPumpsGoOnAndADisabledItemSendsNothing) {
  EventQueue queue;
  Recorder game;
  game.pumpAgain = &queue;
  queue.Attach(&game);
  queue.Post(MenuChosen{MenuCommand::Version});
  queue.Post(KeyPressed{27, 0});
  queue.Post(MenuChosen{MenuCommand::Start});  // chosen, then the item is disabled
  queue.Post(Painted{});
  queue.Post(CloseAsked{});
  queue.SetMenuEnabled(MenuCommand::Start, false);
  queue.RunPending();
  EXPECT_EQ(game.log, (std::vector<std::string>{"Click 3", "Key 27", "Paint", "Close"}));
  EXPECT_TRUE(queue.empty());
}

}  // namespace
}  // namespace drovik
