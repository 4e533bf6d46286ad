// The speaker's voice as samples: a band-limited square wave at the divider's pitch, and the count
// of time-base periods in samples that puts every item on its exact first sample. Used by the
// audio output and to render a sound log offline (console/test_only.h); needs no device.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/speaker.h"

namespace merry {

struct SpeakerVoice {
  int sampleRate = 0;
  // Time in units of 1 / (kTimeBaseClockHz * sampleRate) s: a sample is kTimeBaseClockHz units, a
  // period 2048 * sampleRate units. Whole numbers, so the periods never drift against the samples.
  uint64_t periodUnits = 0;
  uint64_t unitsSinceBoundary = 0;
  int pitchHz = 0;
  double phase = 0.25;  // of the square wave, in cycles: it rises at 0 and falls at 0.5
  double cyclesPerSample = 0;
  // Starts and stops ramp the level over a millisecond instead of jumping: no clicks.
  float gain = 0;
  float gainTarget = 0;
  float gainStep = 0;
};

inline constexpr float kVoiceLevel = 0.2f;  // of full scale: a square wave is loud

void InitVoice(SpeakerVoice& v, int sampleRate);
// The pitch from this sample on; 0 (and pitches the rate cannot carry) fade to silence.
void SetVoicePitch(SpeakerVoice& v, int pitchHz);
float NextVoiceSample(SpeakerVoice& v);

// The first sample at or after period boundary `period`, counted from the stream's start.
uint64_t BoundarySample(uint64_t period, int sampleRate);

// Renders `count` samples. At each period boundary, before the sample that falls on it,
// `atBoundary(index)` advances the time base and gives the pitch sounding from there on.
template <typename AtBoundary>
void RenderVoice(SpeakerVoice& v, float* out, size_t count, AtBoundary&& atBoundary) {
  for (size_t i = 0; i < count; ++i) {
    while (v.unitsSinceBoundary >= v.periodUnits) {
      v.unitsSinceBoundary -= v.periodUnits;
      SetVoicePitch(v, atBoundary(i));
    }
    out[i] = NextVoiceSample(v);
    v.unitsSinceBoundary += kTimeBaseClockHz;
  }
}

}  // namespace merry
