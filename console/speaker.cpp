// The tone queue and its time base: queuing tones, music and the bell, the pacing rule that lets a
// request go on, and the period-by-period play of the queue.
#include "console/speaker.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"

namespace merry {

namespace {

constexpr int kLowestPitchHz = 37;      // the divider cannot make lower pitches
constexpr int kHighestPitchHz = 32767;  // pitches are 16-bit integers

const SoundItem& QueuedAt(const Speaker& s, int index) {
  return s.queue[static_cast<size_t>((s.queueHead + index) % kSoundQueueSize)];
}

void Enqueue(Speaker& s, const SoundItem& item) {
  s.queue[static_cast<size_t>((s.queueHead + s.queueCount) % kSoundQueueSize)] = item;
  ++s.queueCount;
}

// Makes the head of the queue the current item, from the period now passing on.
void StartNextItem(Speaker& s) {
  if (s.queueCount == 0) {
    s.current = {};
    s.periodsLeft = 0;
    return;
  }
  s.current = QueuedAt(s, 0);
  s.queueHead = (s.queueHead + 1) % kSoundQueueSize;
  --s.queueCount;
  s.periodsLeft = s.current.lengthPeriods;
  ++s.itemsStarted;
  if (s.itemStarted != nullptr) s.itemStarted(s);
}

// The output plays its queue from now on, when it was idle.
void StartOutput(Speaker& s) {
  if (s.periodsLeft == 0) StartNextItem(s);
}

// Waits by the pacing rule. The moment is worked out ahead, because the rule can hold for a single
// period only, and the time base may have run past it before a woken program looks.
void WaitForRoom(Console& c) {
  uint64_t room = 0;
  {
    ConsoleGuard held(c.lock);
    room = PeriodOfRoom(c.speaker);
  }
  WaitUntil(
      c,
      [room](const Console& con) {
        con.lock.AssertHeld();
        return con.speaker.clockPeriods >= room;
      },
      room);
}

// The period at which the `count` items at the head of the queue have all begun.
uint64_t PeriodAfterQueued(const Speaker& s, int count) {
  if (count > 0 && s.periodsLeft == 0) return UINT64_MAX;  // held idle: only the program starts it
  uint64_t at = s.clockPeriods + s.periodsLeft;
  for (int i = 0; i + 1 < count; ++i) at += QueuedAt(s, i).lengthPeriods;
  return at;
}

}  // namespace

double RoundHalfEven(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction > 0.5) return below + 1;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1;
}

uint64_t PeriodOfRoom(const Speaker& s) {
  const uint64_t now = s.clockPeriods;
  if (s.periodsLeft == 0 && s.queueCount == 0) return now;
  // Walk the items in the order they will play: the current one (index -1), then the queue.
  int waiting = 0;  // tones and notes behind the item looked at; rests do not count
  for (int i = 0; i < s.queueCount; ++i) waiting += QueuedAt(s, i).isSilence ? 0 : 1;
  uint64_t begins = now;
  uint32_t length = s.periodsLeft;
  for (int i = -1; i < s.queueCount; ++i) {
    if (i >= 0) {
      begins += length;
      length = QueuedAt(s, i).lengthPeriods;
      if (!QueuedAt(s, i).isSilence) --waiting;
    }
    const int queued = s.queueCount - (i + 1);
    if (queued >= kSoundQueueSize) continue;
    if (waiting == 0) return begins;
    // With a rest right behind it, the sound playing is not in its last period before the rest.
    const bool restFollows = i + 1 < s.queueCount && QueuedAt(s, i + 1).isSilence;
    if (waiting == 1 && !restFollows && length > 0) return begins + length - 1;
  }
  return begins + length;  // not reached: the last item has nothing behind it
}

uint64_t PeriodOfItemStart(const Speaker& s, uint64_t item) {
  if (item <= s.itemsStarted) return s.clockPeriods;
  if (item - s.itemsStarted > static_cast<uint64_t>(s.queueCount)) return UINT64_MAX;
  return PeriodAfterQueued(s, static_cast<int>(item - s.itemsStarted));
}

uint64_t PeriodOfSilence(const Speaker& s) {
  if (SpeakerIdle(s)) return s.clockPeriods;
  const uint64_t lastBegins = PeriodAfterQueued(s, s.queueCount);
  if (lastBegins == UINT64_MAX) return UINT64_MAX;
  return s.queueCount == 0 ? lastBegins : lastBegins + QueuedAt(s, s.queueCount - 1).lengthPeriods;
}

void TimeBaseTick(Speaker& s) {
  ++s.clockPeriods;
  if (s.periodsLeft == 0 || --s.periodsLeft > 0) return;
  StartNextItem(s);  // on the boundary where the previous item ended
}

int SoundingPitch(const Speaker& s) {
  return s.periodsLeft > 0 ? s.current.pitchHz : 0;
}

bool SpeakerIdle(const Speaker& s) {
  return s.periodsLeft == 0 && s.queueCount == 0;
}

void PlayTone(Console& c, int pitchHz, double lengthTicks) {
  if (pitchHz < 0 || (pitchHz > 0 && pitchHz < kLowestPitchHz) || pitchHz > kHighestPitchHz ||
      !(lengthTicks >= 0) || RoundHalfEven(lengthTicks) >= 65536.0) {
    Refuse(c);
    return;
  }
  const double n = RoundHalfEven(22.0 * lengthTicks);
  const double periods = std::min(n + std::floor(n / 2), static_cast<double>(kMaxItemPeriods));
  WaitForRoom(c);
  if (periods == 0) return;  // nothing to hear
  ConsoleGuard held(c.lock);
  Enqueue(c.speaker, {pitchHz, static_cast<uint32_t>(periods), false});
  StartOutput(c.speaker);
}

void PlayMusic(Console& c, std::string_view music) {
  std::vector<SoundItem> items;
  int noteLength = 0;
  int tempo = 0;
  {
    ConsoleGuard held(c.lock);
    noteLength = c.speaker.noteLength;
    tempo = c.speaker.tempo;
  }
  if (!MusicItems(music, noteLength, tempo, items)) {
    Refuse(c);
    return;
  }
  // An idle output is held until the string is queued, so that its notes follow without gaps.
  bool holding = false;
  {
    ConsoleGuard held(c.lock);
    c.speaker.noteLength = noteLength;
    holding = SpeakerIdle(c.speaker);
  }
  for (const SoundItem& item : items) {
    bool full = false;
    {
      ConsoleGuard held(c.lock);
      full = c.speaker.queueCount >= kSoundQueueSize;
      if (full) {
        StartOutput(c.speaker);
        holding = false;
      }
    }
    if (full) {
      uint64_t room = 0;
      {
        ConsoleGuard held(c.lock);
        room = PeriodOfItemStart(c.speaker, c.speaker.itemsStarted + 1);
      }
      WaitUntil(
          c,
          [](const Console& con) {
            con.lock.AssertHeld();
            return con.speaker.queueCount < kSoundQueueSize;
          },
          room);
    }
    ConsoleGuard held(c.lock);
    Enqueue(c.speaker, item);
    if (!holding) StartOutput(c.speaker);  // the queue may have run dry meanwhile
  }
  {
    ConsoleGuard held(c.lock);
    StartOutput(c.speaker);
  }
  WaitForRoom(c);
}

void WaitForSilence(Console& c) {
  uint64_t silence = 0;
  {
    ConsoleGuard held(c.lock);
    silence = PeriodOfSilence(c.speaker);
  }
  WaitUntil(
      c,
      [](const Console& con) {
        con.lock.AssertHeld();
        return SpeakerIdle(con.speaker);
      },
      silence);
}

void Beep(Console& c) {
  WaitForSilence(c);
  {
    ConsoleGuard held(c.lock);
    Enqueue(c.speaker, {kBellPitchHz, kBellLengthPeriods, false});
    StartOutput(c.speaker);
  }
  WaitForSilence(c);
}

void SilenceSpeaker(Console& c) {
  ConsoleGuard held(c.lock);
  Speaker& s = c.speaker;
  s.queueHead = 0;
  s.queueCount = 0;
  s.current = {};
  s.periodsLeft = 0;
}

}  // namespace merry
