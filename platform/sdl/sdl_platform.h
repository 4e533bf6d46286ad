// The SDL platform's state, shared by the window (main thread), the program's thread and the
// time base.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "console/console.h"
#include "platform/sdl/audio/steady_clock_time_base.h"
#include "platform/sdl/present/presenter.h"
#include "platform/sdl/window/game_windows.h"
#include "platform/sdl/window/window_state.h"

namespace merry {

struct AudioOutput;

// The SDL platform's state: the console's context for its callbacks.
struct SdlPlatform {
  Console* console = nullptr;
  SDL_Window* window = nullptr;
  PresentPath path = PresentPath::kRenderer;
  SurfacePresenter surface;          // the window surface path
  SDL_Renderer* renderer = nullptr;  // the renderer path
  SDL_Texture* texture = nullptr;    // the frame enlarged by whole factors
  int textureWidth = 0, textureHeight = 0;
  std::vector<uint32_t> rgb;  // the frame in RGB, one pixel a pixel
  uint64_t presentedSequence = 0;
  Frame frame;  // the last frame taken from the console (main thread)

  Uint32 eventBase = 0;  // first of our user event types
  std::atomic<bool> presentPending{false};
  WindowState windowAtGame;   // the window as it was when a launched game took the screen
  WindowState windowedPlace;  // where a full-screen window goes back to (width 0: not known)

  // The time base while no audio device is open: from the start until one is, or without one.
  SteadyClockTimeBase steadyClock;
  AudioOutput* audio = nullptr;       // the sound card's output, which rests while nothing plays
  GameWindowsConnection gameWindows;  // the program thread's, while a game's windows are asked of
};

// Sets the platform's callbacks on the console (before the program's thread starts).
void AttachSdlPlatform(SdlPlatform& p, Console& c);

// Our own events, numbered from SdlPlatform::eventBase.
enum SdlEvent : Uint32 {
  kFrameEvent = 0,
  kHideEvent,
  kShowEvent,
  kProgramEndedEvent,
  kAudioRestEvent,
  kEventCount
};

void PushSdlEvent(SdlPlatform& p, SdlEvent which);

// Presents the newest published frame when it is newer than the one shown (or `force`).
void PresentFrame(SdlPlatform& p, bool force);
void DestroyPresenter(SdlPlatform& p);

// The time base driven by the steady clock, until an audio device takes over or without one.
inline void StartSteadyClockTimeBase(SdlPlatform& p) {
  StartSteadyClockTimeBase(p.steadyClock, *p.console);
}
inline void StopSteadyClockTimeBase(SdlPlatform& p) {
  StopSteadyClockTimeBase(p.steadyClock, *p.console);
}

}  // namespace merry
