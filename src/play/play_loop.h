// The timed play loop: scroll passes, the mark, falling obstacles, hits, score and difficulty.
#pragma once

#include <cstdint>

namespace drovik {

class Form1;

// The longest a run counts: the game-over bonus of 2 must still fit 16 bits.
inline constexpr int16_t kMaxPlayScore = 32765;

void PlayLoop(Form1& form);
void PlayStep(Form1& form);
void ScrollStep(Form1& form);
void DrawMark(Form1& form, float x, float y);

}  // namespace drovik
