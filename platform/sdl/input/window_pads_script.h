// The test program's virtual pad, fed line by line from a FIFO that the environment names: the
// end-to-end tests and benchmarks drive the real program's pad code with it. Built only into the
// test program (merry20-test-pad), which hands kFifoPadCalls to its window's pads.
#pragma once

#include <cstddef>

#include "platform/sdl/input/window_pads.h"

namespace merry {

// The test-only virtual pad: when the variable names a FIFO, one virtual game controller is
// plugged in and each line read from the FIFO sets it: "press BUTTON", "release BUTTON" (SDL's
// names: a, b, back, start, dpup, ...) or "axis AXIS VALUE" (leftx, lefty, ..., -32768 to 32767).
// Anything else the variable names (a file, a device), a line longer than kScriptedPadLine bytes
// and, at kScriptedPadNonsense pieces of what is no pad line, the FIFO itself are let go with a
// line on standard error: the launcher goes on without them. A read takes at most
// kScriptedPadRead bytes, so a flooded FIFO cannot hold the window's loop.
inline constexpr const char* kScriptedPadVariable = "MERRY_TEST_PAD_FIFO";
inline constexpr size_t kScriptedPadLine = 80;
inline constexpr size_t kScriptedPadRead = 4096;
inline constexpr int kScriptedPadNonsense = 16;
void StartScriptedPad(ScriptedPad& s);
// Applies the lines written since; the pad's events follow with the next joystick update.
void ReadScriptedPad(ScriptedPad& s);
void CloseScriptedPad(ScriptedPad& s);

// The calls above, for WindowPads::scriptedCalls.
extern const ScriptedPadCalls kFifoPadCalls;

}  // namespace merry
