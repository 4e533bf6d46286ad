// The SDL platform's callbacks on the console: its time base (the sound card's, or the steady
// clock's without one), frame notices, the local clock and the window's hiding while a launched
// game runs.
#include <chrono>
#include <ctime>

#include "console/platform_interface.h"
#include "platform/sdl/audio/audio.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/sdl/window/game_windows.h"

namespace merry {

void PushSdlEvent(SdlPlatform& p, SdlEvent which) {
  SDL_Event event{};
  event.type = p.eventBase + which;
  SDL_PushEvent(&event);
}

namespace {

SdlPlatform& Of(void* context) {
  return *static_cast<SdlPlatform*>(context);
}

// The clock is brought to now before the program looks at it: by the steady clock without a running
// audio output, between two buffers from the last one's end. A resting output that has something
// to play again is woken first.
void ClockToNow(void* context, HeldConsole& held) {
  SdlPlatform& p = Of(context);
  for (;;) {
    CatchUpSteadyClock(p.steadyClock, held);
    if (p.audio != nullptr)
      CatchUpAudioClock(p.audio->clock, held, std::chrono::steady_clock::now());
    if (p.audio == nullptr || !p.audio->resting || SpeakerState(held).idle) return;
    // The audio callback takes the console while SDL holds the device.
    WithoutConsoleHeld(held, [&p] { WakeRestingAudio(*p.audio); });
  }
}

// The program sleeps until its own next deadline on the steady clock or on the sound card's clock
// between buffers, a key or a quit; beyond the next buffer's end, until the audio callback wakes
// it.
bool NextMove(void* context, const HeldConsole& held, std::chrono::steady_clock::time_point& when) {
  const SdlPlatform& p = Of(context);
  if (SteadyClockDeadline(p.steadyClock, held, when)) return true;
  return p.audio != nullptr && AudioClockDeadline(p.audio->clock, held, when);
}

void FramePublished(void* context) {
  SdlPlatform& p = Of(context);
  // One notice is enough until the main thread has presented: it always takes the newest frame.
  if (!p.presentPending.exchange(true)) PushSdlEvent(p, kFrameEvent);
}

double TimeOfDaySeconds(void* /*context*/) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const long hundredths = now.tv_nsec / 10000000;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(hundredths) / 100.0;
}

// The window's thread hides the window, or shows it and answers (AnswerWindowShown) once it has
// taken the events that came with the show.
void SetWindowHidden(void* context, bool hidden) {
  SdlPlatform& p = Of(context);
  // The game is over when the window comes back: the questions about its windows are too.
  if (!hidden) CloseGameWindowsConnection(p.gameWindows);
  PushSdlEvent(p, hidden ? kHideEvent : kShowEvent);
}

int WindowsOf(void* context, const int* processes, size_t count) {
  return ProcessesWithWindows(Of(context).gameWindows, processes, count);
}

}  // namespace

void AttachSdlPlatform(SdlPlatform& p, Console& c) {
  p.console = &c;
  PlatformCallbacks callbacks;
  callbacks.context = &p;
  callbacks.clockToNow = ClockToNow;
  callbacks.nextMove = NextMove;
  callbacks.framePublished = FramePublished;
  callbacks.timeOfDaySeconds = TimeOfDaySeconds;
  callbacks.setWindowHidden = SetWindowHidden;
  callbacks.windowsOf = WindowsOf;
  AttachPlatform(c, callbacks);
}

}  // namespace merry
