// Writing the voice's samples into an audio stream in the format its device gave.
#pragma once

#include <SDL.h>

#include <cstddef>

namespace merry {

// Writes `count` frames, each of `samples[i]` in all `channels` channels, in `format` (8, 16 or
// 32 bits; integer or 32-bit float; either byte order). The formats devices give (16- and 32-bit
// integers and 32-bit floats in the machine's order) take a fast path, and a run of equal samples,
// such as a silence, is converted once.
void StoreSamples(Uint8* at, const float* samples, size_t count, int channels,
                  SDL_AudioFormat format);
// One sample in any of those formats, byte by byte: what every path of StoreSamples writes.
void StoreSampleAnyFormat(Uint8* at, float value, SDL_AudioFormat format);

}  // namespace merry
