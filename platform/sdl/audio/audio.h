// The real time base: SDL's audio callback renders the speaker's voice and advances the console's
// clock period by period, so the sound card paces the program.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "console/platform_interface.h"
#include "console/speaker_voice.h"
#include "platform/sdl/audio/audio_clock.h"
#include "platform/sdl/audio/steady_clock_time_base.h"

namespace merry {

// For measurements: where in the stream each item began, filled by the callback into room its
// owner made before the output opened (the callback never allocates).
struct AudioProbe {
  std::vector<uint64_t> startSample;  // the item's first sample in the stream
  std::vector<uint64_t> startPeriod;  // the clock's period it began in
  std::atomic<size_t> count{0};
  std::atomic<uint64_t> idleSample{0};  // the last sample at which the output fell idle
  // Each buffer's first sample and the steady clock's time (ns since its epoch) it was asked for.
  std::vector<uint64_t> bufferSample;
  std::vector<int64_t> bufferNs;
  std::atomic<size_t> buffers{0};
};

inline constexpr int kAudioSampleRate = 48000;
// About 21 ms: a sound server wakes a quarter as often as for 256 samples. The program's pace does
// not depend on it (the clock moves on between buffers, AudioClock).
inline constexpr int kAudioBufferSamples = 1024;

struct AudioOutput {
  Console* console = nullptr;
  SDL_AudioDeviceID device = 0;
  bool subsystemStarted = false;
  // The format SDL gave, which may differ from the one asked for.
  int sampleRate = 0;
  int channels = 0;
  SDL_AudioFormat format = 0;
  int bytesPerSample = 0;
  int askSamples = kAudioBufferSamples;  // the buffer asked for
  int bufferSamples = 0;                 // the buffer the device gave
  uint64_t originPeriod = 0;             // the clock's period at the stream's first sample
  // Opening in the background: the steady-clock time base keeps the clock until the first buffer.
  std::thread opener;
  std::atomic<bool> openerDone{true};
  SteadyClockTimeBase* handOverFrom = nullptr;  // the audio thread's once the device runs
  SteadyClockTimeBase* steadyClock = nullptr;   // takes the clock while the output rests
  // Resting: after a while with nothing to play the steady-clock time base takes the clock and the
  // device is closed (by the window's thread, on `restEvent`); the program's next tone opens it
  // again in the background and the clock is handed back on its first buffer, as at the start.
  // Read and changed only with the console held (WithConsoleHeld).
  bool resting = false;
  bool pauseAsked = false;
  Uint32 restEvent = 0;  // 0: the output never rests
  std::mutex switching;  // orders closing against opening again, so that a wake is never undone
  // The clock between buffers (with the console held): the program's waits move it on.
  AudioClock clock;

  // The audio thread's own.
  SpeakerVoice voice;
  std::vector<float> scratch;  // sized when the format is known
  uint64_t itemsSeen = 0;
  bool wasIdle = true;
  uint64_t idleSamples = 0;  // since the speaker last had something to play
  std::atomic<uint64_t> samplesRendered{0};
  AudioProbe* probe = nullptr;
};

// Opens the default audio device and starts the time base on it. False, said once on standard
// error, when there is none: the caller then keeps the pace with the steady-clock time base.
bool OpenAudio(AudioOutput& a, Console& c);
// Opens the audio device on a thread of its own, so that the window does not wait for it (where
// no device exists, finding that out takes about 0.1 s). `steadyClock` keeps the clock meanwhile
// and hands it over on the stream's first buffer, so no tone is lost or moved; without a device it
// goes on.
void OpenAudioInBackground(AudioOutput& a, Console& c, SteadyClockTimeBase& steadyClock);
void CloseAudio(AudioOutput& a);
// True when `event` tells that our device went away; the output is closed then and the caller
// goes on with the steady-clock time base.
bool AudioDeviceLost(AudioOutput& a, const SDL_Event& event);

inline constexpr int kRestAfterMs = 250;  // with nothing to play this long, the output rests

// The window's thread, on a.restEvent: closes the device unless a tone came meanwhile.
void RestAudio(AudioOutput& a);
// The program's thread, with the console not held: when the output rests and the speaker
// has something to play, opens the device again (on the opener's thread).
void WakeRestingAudio(AudioOutput& a);

// Sets the output up for a stream in `obtained`'s format; false for a format it cannot fill.
bool PrepareAudioFormat(AudioOutput& a, Console& c, const SDL_AudioSpec& obtained);
// The callback's work: fills `length` bytes of the stream and lets the time base run meanwhile.
void FillAudioStream(AudioOutput& a, Uint8* stream, int length);

}  // namespace merry
