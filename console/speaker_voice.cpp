// The square wave of the speaker's voice.
#include "console/speaker_voice.h"

#include <algorithm>
#include <cmath>

namespace merry {

namespace {

// What a unit step, smoothed by a cubic B-spline four samples wide, differs from the sharp step
// at `x` samples from it. Adding it at every edge keeps the square wave's harmonics above half
// the rate from folding back as inharmonic whistles.
double StepResidual(double x) {
  if (x <= -2.0 || x >= 2.0) return 0.0;
  if (x < -1.0) return std::pow(2.0 + x, 4) / 24.0;
  if (x < 0.0) return 0.5 + (4 * x - 2 * x * x * x - 0.75 * x * x * x * x) / 6.0;
  if (x < 1.0) return -0.5 + (4 * x - 2 * x * x * x + 0.75 * x * x * x * x) / 6.0;
  return -std::pow(2.0 - x, 4) / 24.0;
}

// The nearest edges of one kind on both sides, `sinceEdge` cycles after the last one. Below half
// the rate the edges of one kind lie at least two samples apart, so no others reach the sample.
double EdgeResiduals(double sinceEdge, double dt) {
  return StepResidual(sinceEdge / dt) + StepResidual((sinceEdge - 1.0) / dt);
}

// The pitch the divider really makes of `pitchHz`.
double DividedFrequency(int pitchHz) {
  const long divider =
      std::clamp(std::lround(static_cast<double>(kPitDivisorClock) / pitchHz), 1L, 65535L);
  return static_cast<double>(kPitDivisorClock) / static_cast<double>(divider);
}

}  // namespace

void InitVoice(SpeakerVoice& v, int sampleRate) {
  v = SpeakerVoice{};
  v.sampleRate = sampleRate;
  v.periodUnits = kTimeBaseCyclesPerPeriod * static_cast<uint64_t>(sampleRate);
  v.gainStep = 1.0f / std::max(1.0f, static_cast<float>(sampleRate) / 1000.0f);
}

void SetVoicePitch(SpeakerVoice& v, int pitchHz) {
  if (pitchHz == v.pitchHz) return;
  v.pitchHz = pitchHz;
  const double hz = pitchHz > 0 ? DividedFrequency(pitchHz) : 0.0;
  if (hz <= 0.0 || hz >= v.sampleRate / 2.0) {
    v.gainTarget = 0;  // the wave fades out at the pitch it had
    return;
  }
  v.cyclesPerSample = hz / v.sampleRate;  // the phase goes on: a change of pitch does not click
  v.gainTarget = 1;
}

float NextVoiceSample(SpeakerVoice& v) {
  if (v.gain < v.gainTarget) v.gain = std::min(v.gainTarget, v.gain + v.gainStep);
  if (v.gain > v.gainTarget) v.gain = std::max(v.gainTarget, v.gain - v.gainStep);
  if (v.gain == 0) {
    v.phase = 0.25;  // the next tone begins on its high half, away from an edge
    return 0.0f;
  }
  const double dt = v.cyclesPerSample;
  const double sinceFall = v.phase < 0.5 ? v.phase + 0.5 : v.phase - 0.5;
  double value = v.phase < 0.5 ? 1.0 : -1.0;
  value += 2.0 * EdgeResiduals(v.phase, dt) - 2.0 * EdgeResiduals(sinceFall, dt);
  v.phase += dt;
  if (v.phase >= 1.0) v.phase -= 1.0;
  return kVoiceLevel * v.gain * static_cast<float>(value);
}

uint64_t BoundarySample(uint64_t period, int sampleRate) {
  const uint64_t units = period * kTimeBaseCyclesPerPeriod * static_cast<uint64_t>(sampleRate);
  return (units + kTimeBaseClockHz - 1) / kTimeBaseClockHz;
}

}  // namespace merry
