// What the benchmarks of the real audio path share: an audio device, SDL's dummy driver when the
// machine has none.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/audio/audio.h"

namespace merry {

inline bool OpenSomeAudio(AudioOutput& a, Console& c, const char* benchmark) {
  if (OpenAudio(a, c)) return true;
  if (std::getenv("SDL_AUDIODRIVER") != nullptr) return false;
  std::fprintf(stderr, "%s: trying SDL's dummy audio driver\n", benchmark);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return OpenAudio(a, c);
}

}  // namespace merry
