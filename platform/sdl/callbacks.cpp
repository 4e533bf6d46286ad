// The SDL platform's callbacks on the console: blocking waits, frame notices, the local clock and
// the window's hiding while a launched game runs.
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

void Wait(SdlPlatform& p, HeldConsole& held) {
  for (;;) {
    // Without a running audio output the clock is brought to now before the program looks at it,
    // and the program sleeps until its own next deadline, a key or a quit.
    CatchUpSilentClock(p.silent, held);
    if (p.audio != nullptr && p.audio->resting && !SpeakerState(held).idle) {
      // The audio callback takes the console while SDL holds the device.
      WithoutConsoleHeld(held, [&p] { WakeRestingAudio(*p.audio); });
      continue;
    }
    if (WaitOver(held)) return;
    std::chrono::steady_clock::time_point deadline;
    if (!SilentDeadline(p.silent, held, deadline)) {
      SleepUntilWoken(held);
    } else if (!SleepUntil(held, deadline)) {
      ++p.silent.wakeUps;
    }
  }
}

void FramePublished(SdlPlatform& p) {
  // One notice is enough until the main thread has presented: it always takes the newest frame.
  if (!p.presentPending.exchange(true)) PushSdlEvent(p, kFrameEvent);
}

double TimeOfDaySeconds(SdlPlatform& /*p*/) {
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
void SetWindowHidden(SdlPlatform& p, bool hidden) {
  // The game is over when the window comes back: the questions about its windows are too.
  if (!hidden) CloseGameWindowsConnection(p.gameWindows);
  PushSdlEvent(p, hidden ? kHideEvent : kShowEvent);
}

int WindowsOf(SdlPlatform& p, const int* processes, size_t count) {
  return ProcessesWithWindows(p.gameWindows, processes, count);
}

}  // namespace

void AttachSdlPlatform(SdlPlatform& p, Console& c) {
  p.console = &c;
  AttachPlatform(c, {&p, Wait, FramePublished, TimeOfDaySeconds, SetWindowHidden, WindowsOf});
}

}  // namespace merry
