// The console's platform hooks for the SDL build: blocking waits, frame notices, the local clock
// and the window's hiding while a launched game runs.
#include <ctime>

#include "console/platform_hooks.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/sdl_platform.h"

namespace {

SdlPlatform& Of(Console& c) {
  return *static_cast<SdlPlatform*>(c.platform);
}

}  // namespace

void PushSdlEvent(SdlPlatform& p, SdlEvent which) {
  SDL_Event event{};
  event.type = p.eventBase + which;
  SDL_PushEvent(&event);
}

void AnswerShow(SdlPlatform& p) {
  Console& c = *p.console;
  {
    std::lock_guard<std::mutex> held(c.lock);
    p.showsAnswered = p.showsAsked;
  }
  c.wake.notify_all();
}

namespace platform {

void Wait(Console& c, std::unique_lock<std::mutex>& held, const WaitCondition& done) {
  SdlPlatform& p = Of(c);
  for (;;) {
    // Without a running audio output the clock is brought to now before the program looks at it,
    // and the program sleeps until its own next deadline, a key or a quit.
    CatchUpSilentClock(p.silent, c);
    if (p.audio != nullptr && p.audio->resting && !SpeakerIdle(c.speaker)) {
      held.unlock();  // the audio callback takes the lock while SDL holds the device
      WakeRestingAudio(*p.audio);
      held.lock();
      continue;
    }
    if (done(c)) return;
    std::chrono::steady_clock::time_point deadline;
    if (!SilentDeadline(p.silent, c, deadline)) {
      c.wake.wait(held);
    } else if (c.wake.wait_until(held, deadline) == std::cv_status::timeout) {
      ++p.silent.wakeUps;
    }
  }
}

void FramePublished(Console& c) {
  SdlPlatform& p = Of(c);
  // One notice is enough until the main thread has presented: it always takes the newest frame.
  if (!p.presentPending.exchange(true)) PushSdlEvent(p, kFrameEvent);
}

double TimeOfDaySeconds(Console& /*c*/) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  const long hundredths = now.tv_nsec / 10000000;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(hundredths) / 100.0;
}

void SetWindowHidden(Console& c, bool hidden) {
  SdlPlatform& p = Of(c);
  if (hidden) return PushSdlEvent(p, kHideEvent);
  // A quit asked for while the game ran (a signal the window's thread turns into a quit event,
  // the window closed) must be known before the program decides to start the launcher again.
  std::unique_lock<std::mutex> held(c.lock);
  const uint64_t asked = ++p.showsAsked;
  held.unlock();
  PushSdlEvent(p, kShowEvent);
  held.lock();
  c.wake.wait(held, [&] { return p.showsAnswered >= asked || c.quitRequested; });
}

}  // namespace platform
