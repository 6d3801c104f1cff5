// The two ends of a run: confining and hiding the pointer, and giving it back.
#pragma once

#include "platform/platform.h"

namespace drovik {

class Form1;

// The lane: one screen row inside the window, from the window's outer corner in twips.
Rect32 LaneFor(const WindowGeometry& geometry, int16_t fieldWidth, int16_t fieldHeight);

// The Start command: sets the run up and plays it; returns when the run and its game over end.
void StartRun(Form1& form);
void EndRun(Form1& form);

}  // namespace drovik
