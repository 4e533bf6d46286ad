// The sound log and its offline play, and the test-only looks into a wait.
#include "console/test_only.h"

#include <algorithm>
#include <cmath>

#include "console/console.h"
#include "console/held_console.h"

namespace merry {

namespace {

// Called by StartNextItem once the new item is current, so clockPeriods is already the first
// period in which the item sounds.
void LogItem(Speaker& s) {
  s.log.push_back({s.clockPeriods, s.current.pitchHz, s.current.lengthPeriods});
}

// Moves to the items that have begun by the current period; gives the pitch sounding in it.
int LogPitchNow(LogPlayback& p, uint64_t sampleIndex) {
  const std::vector<SoundLogEntry>& log = *p.log;
  while (p.next < log.size() && log[p.next].startPeriod <= p.period) {
    if (p.itemFirstSamples != nullptr) p.itemFirstSamples->push_back(sampleIndex);
    ++p.next;
  }
  if (p.next == 0) return 0;
  const SoundLogEntry& item = log[p.next - 1];
  // Items play one after another, so the last one begun decides alone: start 10 and length 5 sound
  // in periods 10 to 14, and 15 is silent unless another item begins there.
  return p.period < item.startPeriod + item.lengthPeriods ? item.pitchHz : 0;
}

}  // namespace

void StartSoundLog(Console& c) {
  ConsoleGuard held(c.lock);
  c.speaker.itemStarted = LogItem;
}

std::vector<SoundLogEntry> SoundLog(Console& c) {
  ConsoleGuard held(c.lock);
  return c.speaker.log;
}

bool WaitingForOutside(const HeldConsole& held) {
  return held.c.waitingForOutside;
}

uint64_t WakeUpsAtDeadline(Console& c) {
  ConsoleGuard held(c.lock);
  return c.wakeUpsAtDeadline;
}

void StartLogPlayback(LogPlayback& p, const std::vector<SoundLogEntry>& log, int sampleRate) {
  InitVoice(p.voice, sampleRate);
  // Only the address is kept, so the log must outlive the playback and stay unchanged.
  p.log = &log;
  p.period = 0;
  p.next = 0;
  p.samples = 0;
  uint64_t endPeriod = 0;
  for (const SoundLogEntry& item : log) {
    endPeriod = std::max(endPeriod, item.startPeriod + item.lengthPeriods);
  }
  // Leaves room for the gain to ramp down: at 48000 samples a second the step is 1/48, which gives
  // 48 + 1 = 49 samples.
  const auto fade = static_cast<uint64_t>(std::ceil(1.0f / p.voice.gainStep)) + 1;
  p.totalSamples = log.empty() ? 0 : BoundarySample(endPeriod, sampleRate) + fade;
}

size_t RenderLogSamples(LogPlayback& p, float* out, size_t count) {
  count = static_cast<size_t>(std::min<uint64_t>(count, p.totalSamples - p.samples));
  if (count == 0) return 0;
  // RenderVoice asks for a pitch only after a whole period has passed, so items that start in
  // period 0 must be begun here.
  if (p.samples == 0) SetVoicePitch(p.voice, LogPitchNow(p, 0));
  const uint64_t first = p.samples;
  RenderVoice(p.voice, out, count, [&p, first](size_t index) {
    ++p.period;
    // `index` counts within this piece; adding `first` makes it a position in the whole stream.
    return LogPitchNow(p, first + index);
  });
  p.samples += count;
  return count;
}

std::vector<float> RenderSoundLog(const std::vector<SoundLogEntry>& log, int sampleRate,
                                  std::vector<uint64_t>* itemFirstSamples) {
  LogPlayback p;
  StartLogPlayback(p, log, sampleRate);
  p.itemFirstSamples = itemFirstSamples;
  std::vector<float> samples(static_cast<size_t>(p.totalSamples));
  RenderLogSamples(p, samples.data(), samples.size());
  return samples;
}

}  // namespace merry
