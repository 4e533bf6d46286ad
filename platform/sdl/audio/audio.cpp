// The audio output: opening the device in whatever format it offers, and the callback that
// renders the voice while the time base runs on the stream's samples.
#include "platform/sdl/audio/audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/sdl/audio/sample_store.h"
#include "platform/sdl/window/hush_library_messages.h"

namespace merry {

namespace {

void AudioCallback(void* userdata, Uint8* stream, int length) {
  FillAudioStream(*static_cast<AudioOutput*>(userdata), stream, length);
}

// Notes, for a probe, an item that began or the output falling idle.
void NoteItemStarts(AudioOutput& a, const SpeakerNow& s, uint64_t sample) {
  const bool idle = s.idle;
  if (s.itemsStarted != a.itemsSeen) {
    a.itemsSeen = s.itemsStarted;
    AudioProbe* probe = a.probe;
    if (probe != nullptr) {
      const size_t n = probe->count.load(std::memory_order_relaxed);
      if (n < probe->startSample.size() && n < probe->startPeriod.size()) {
        probe->startSample[n] = sample;
        probe->startPeriod[n] = s.clockPeriods;
        probe->count.store(n + 1, std::memory_order_release);
      }
    }
  }
  if (idle && !a.wasIdle && a.probe != nullptr) a.probe->idleSample.store(sample);
  a.wasIdle = idle;
}

// Notes, for a probe, when a buffer was asked for.
void NoteBuffer(AudioOutput& a, uint64_t sample, std::chrono::steady_clock::time_point at) {
  AudioProbe* probe = a.probe;
  if (probe == nullptr) return;
  const size_t n = probe->buffers.load(std::memory_order_relaxed);
  if (n >= probe->bufferSample.size() || n >= probe->bufferNs.size()) return;
  probe->bufferSample[n] = sample;
  probe->bufferNs[n] =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  probe->buffers.store(n + 1, std::memory_order_release);
}

// After the buffer: when the speaker has had nothing to play for a while, the steady-clock time
// base takes the clock and the window's thread is asked to pause the device.
void NoteSilence(AudioOutput& a, Console& c, size_t frames) {
  bool rest = false;
  WithConsoleHeld(c, [&a, &rest, frames](HeldConsole& held) {
    if (!SpeakerState(held).idle) {
      a.idleSamples = 0;
      return;
    }
    a.idleSamples += frames;
    if (a.restEvent == 0 || a.steadyClock == nullptr ||
        a.idleSamples < static_cast<uint64_t>(a.sampleRate) * kRestAfterMs / 1000) {
      return;
    }
    StopAudioClock(a.clock);
    TakeClockFromAudio(*a.steadyClock, held);
    a.resting = true;
    a.pauseAsked = true;
    WakeProgram(held);  // a waiting program now sleeps until its own deadline
    rest = true;
  });
  if (!rest) return;
  SDL_Event event{};
  event.type = a.restEvent;
  SDL_PushEvent(&event);
}

// After the buffer: the clock moves on from the buffer's end, at most as far as a buffer of the
// same length would take it.
void AnchorClockAfterBuffer(AudioOutput& a, Console& c, std::chrono::steady_clock::time_point at,
                            size_t frames) {
  if (frames == 0) return;
  const SpeakerVoice& v = a.voice;
  const double fraction =
      static_cast<double>(v.unitsSinceBoundary) / static_cast<double>(v.periodUnits);
  const uint64_t nextBoundaries =
      (v.unitsSinceBoundary + (frames - 1) * kTimeBaseClockHz) / v.periodUnits;
  WithConsoleHeld(c, [&a, at, fraction, nextBoundaries](HeldConsole& held) {
    const uint64_t rendered = a.clock.renderedPeriod;
    AnchorAudioClock(a.clock, held, at, static_cast<double>(rendered) + fraction,
                     rendered + nextBoundaries);
  });
}

}  // namespace

void RestAudio(AudioOutput& a) {
  std::lock_guard<std::mutex> order(a.switching);
  if (a.opener.joinable()) a.opener.join();  // a device opened again for a tone is open by now
  bool rest = false;
  WithConsoleHeld(*a.console, [&a, &rest](HeldConsole& /*held*/) {
    rest = a.pauseAsked && a.resting;
    a.pauseAsked = false;
  });
  if (!rest || a.device == 0) return;
  // Paused, some drivers' threads still wake for every buffer (SDL's dummy one does): a resting
  // output closes its device and opens it again for the next tone.
  SDL_CloseAudioDevice(a.device);  // waits for a running callback
  a.device = 0;
}

void WakeRestingAudio(AudioOutput& a) {
  std::lock_guard<std::mutex> order(a.switching);
  bool woken = false;
  WithConsoleHeld(*a.console, [&a, &woken](HeldConsole& held) {
    if (!a.resting || SpeakerState(held).idle) return;
    // As at the start: the steady-clock time base keeps the clock until the stream's first buffer.
    a.resting = false;
    a.pauseAsked = false;
    a.handOverFrom = a.steadyClock;
    woken = true;
  });
  if (!woken) return;
  if (a.device != 0) return;  // not closed yet: its next buffer takes the clock back
  if (a.opener.joinable()) a.opener.join();
  a.openerDone = false;
  a.opener = std::thread([&a] {
    if (!OpenAudio(a, *a.console)) {
      WithConsoleHeld(*a.console, [&a](HeldConsole& /*held*/) { a.handOverFrom = nullptr; });
    }
    SDL_TLSCleanup();  // SDL frees its per-thread state only for threads it started itself
    a.openerDone.store(true, std::memory_order_release);
  });
}

bool PrepareAudioFormat(AudioOutput& a, Console& c, const SDL_AudioSpec& obtained) {
  const int bits = SDL_AUDIO_BITSIZE(obtained.format);
  const bool usable = obtained.freq >= 8000 && obtained.freq <= 384000 && obtained.channels >= 1 &&
                      (bits == 8 || bits == 16 || bits == 32) &&
                      (!SDL_AUDIO_ISFLOAT(obtained.format) || bits == 32);
  if (!usable) return false;
  a.console = &c;
  a.sampleRate = obtained.freq;
  a.channels = obtained.channels;
  a.format = obtained.format;
  a.bytesPerSample = bits / 8;
  a.bufferSamples = obtained.samples;
  InitVoice(a.voice, a.sampleRate);
  a.scratch.assign(std::max<size_t>(obtained.samples, kAudioBufferSamples), 0.0f);
  a.samplesRendered = 0;
  a.wasIdle = true;
  WithConsoleHeld(c, [&a](HeldConsole& held) {
    const SpeakerNow now = SpeakerState(held);
    a.originPeriod = now.clockPeriods;
    a.itemsSeen = now.itemsStarted;
    StartAudioClock(a.clock, held);
  });
  return true;
}

void FillAudioStream(AudioOutput& a, Uint8* stream, int length) {
  Console& c = *a.console;
  const size_t frameBytes = static_cast<size_t>(a.bytesPerSample) * static_cast<size_t>(a.channels);
  const size_t totalBytes = length > 0 ? static_cast<size_t>(length) : 0;
  size_t frames = totalBytes / frameBytes;
  uint64_t sample = a.samplesRendered.load(std::memory_order_relaxed);
  const auto bufferTime = std::chrono::steady_clock::now();
  int pitchHz = 0;
  bool resting = false;
  // The buffer begins with the period the last one ended in: an item the program started in it
  // after that buffer sounds from this buffer's first sample.
  WithConsoleHeld(c, [&a, &pitchHz, &resting, sample](HeldConsole& held) {
    if (a.handOverFrom != nullptr) {
      // The stream's first buffer: the clock goes on from the steady-clock time base's now (and the
      // program is woken when it has to look).
      HandClockToAudio(*a.handOverFrom, held);
      a.handOverFrom = nullptr;
      const SpeakerNow now = SpeakerState(held);
      a.originPeriod = now.clockPeriods;
      a.itemsSeen = now.itemsStarted;
      a.idleSamples = 0;
      StartAudioClock(a.clock, held);
    }
    resting = a.resting;  // the steady-clock time base has the clock; the device is about to pause
    if (resting) return;
    const SpeakerNow now = RenderedPeriodState(a.clock, held);
    pitchHz = now.pitchHz;
    NoteItemStarts(a, now, sample);
  });
  if (resting) {
    std::memset(stream, 0, totalBytes);
    return;
  }
  NoteBuffer(a, sample, bufferTime);
  SetVoicePitch(a.voice, pitchHz);
  Uint8* at = stream;
  while (frames > 0) {
    const size_t n = std::min(frames, a.scratch.size());
    RenderVoice(a.voice, a.scratch.data(), n, [&a, &c, sample](size_t index) {
      int pitch = 0;
      // The program is woken when the period's passing concerns it.
      WithConsoleHeld(c, [&a, &pitch, sample, index](HeldConsole& held) {
        const SpeakerNow now = PassRenderedBoundary(a.clock, held);
        pitch = now.pitchHz;
        NoteItemStarts(a, now, sample + index);
      });
      return pitch;
    });
    StoreSamples(at, a.scratch.data(), n, a.channels, a.format);
    at += n * frameBytes;
    frames -= n;
    sample += n;
  }
  std::memset(at, 0, totalBytes - static_cast<size_t>(at - stream));  // a partial frame, if any
  a.samplesRendered.store(sample, std::memory_order_relaxed);
  AnchorClockAfterBuffer(a, c, bufferTime, totalBytes / frameBytes);
  NoteSilence(a, c, totalBytes / frameBytes);
}

static bool OpenAudioDevice(AudioOutput& a, Console& c) {
  if (!a.subsystemStarted && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "merry20: no sound (%s); the time base runs silently\n", SDL_GetError());
    return false;
  }
  a.subsystemStarted = true;
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioSampleRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = static_cast<Uint16>(a.askSamples);
  wanted.callback = AudioCallback;
  wanted.userdata = &a;
  SDL_AudioSpec obtained{};
  a.device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_ANY_CHANGE);
  if (a.device == 0 || !PrepareAudioFormat(a, c, obtained)) {
    std::fprintf(stderr, "merry20: no sound (%s); the time base runs silently\n",
                 a.device == 0 ? SDL_GetError() : "the audio device offers no usable format");
    CloseAudio(a);
    return false;
  }
  SDL_PauseAudioDevice(a.device, 0);
  return true;
}

bool OpenAudio(AudioOutput& a, Console& c) {
  HushSoundLibraryMessages(true);  // our own line says it when there is no device
  const bool opened = OpenAudioDevice(a, c);
  HushSoundLibraryMessages(false);
  return opened;
}

void OpenAudioInBackground(AudioOutput& a, Console& c, SteadyClockTimeBase& steadyClock) {
  a.openerDone = false;
  a.opener = std::thread([&a, &c, &steadyClock] {
    a.handOverFrom = &steadyClock;  // read by the callback only after the device has started
    a.steadyClock = &steadyClock;
    if (!OpenAudio(a, c)) a.handOverFrom = nullptr;
    SDL_TLSCleanup();  // as above
    a.openerDone.store(true, std::memory_order_release);
  });
}

void CloseAudio(AudioOutput& a) {
  if (a.opener.joinable() && a.opener.get_id() != std::this_thread::get_id()) a.opener.join();
  if (a.device != 0) SDL_CloseAudioDevice(a.device);  // waits for a running callback
  a.device = 0;
  if (a.console != nullptr) {
    WithConsoleHeld(*a.console, [&a](HeldConsole& /*held*/) { StopAudioClock(a.clock); });
  }
  if (a.subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  a.subsystemStarted = false;
}

bool AudioDeviceLost(AudioOutput& a, const SDL_Event& event) {
  if (!a.openerDone.load(std::memory_order_acquire)) return false;  // not ours yet
  if (event.type != SDL_AUDIODEVICEREMOVED || event.adevice.iscapture != 0 || a.device == 0 ||
      event.adevice.which != a.device) {
    return false;
  }
  std::fprintf(stderr, "merry20: the audio device went away; the time base runs silently\n");
  std::lock_guard<std::mutex> order(a.switching);
  CloseAudio(a);
  return true;
}

}  // namespace merry
