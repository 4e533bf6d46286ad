// The stores of samples: a general one for every format the output takes, and fast ones for the
// formats devices usually give, which write the same bytes.
#include "platform/sdl/audio/sample_store.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace merry {

namespace {

uint32_t Bits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Calls `run(value, length)` for each run of samples with the same bits (0.0 and -0.0 differ as
// floats in the stream).
template <typename Run>
void ForEachRun(const float* samples, size_t count, Run&& run) {
  size_t i = 0;
  while (i < count) {
    const uint32_t bits = Bits(samples[i]);
    size_t end = i + 1;
    while (end < count && Bits(samples[end]) == bits) ++end;
    run(samples[i], end - i);
    i = end;
  }
}

// std::lround for |x| < 2^62, without the library call: the part below the whole number is exact.
int64_t RoundHalfAway(double x) {
  const auto whole = static_cast<int64_t>(x);
  const double rest = x - static_cast<double>(whole);
  return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// The general store's arithmetic for a signed integer of `top` = 2^(bits-1).
template <typename Word>
Word ScaledSample(float value, double top) {
  return static_cast<Word>(
      RoundHalfAway(std::clamp(static_cast<double>(value), -1.0, 1.0) * (top - 1)));
}

template <typename Word, typename Encode>
void StoreNative(Uint8* at, const float* samples, size_t count, size_t channels, Encode encode) {
  ForEachRun(samples, count, [&at, channels, &encode](float value, size_t length) {
    const Word word = encode(value);
    const size_t copies = length * channels;
    Uint8 bytes[sizeof word];
    std::memcpy(bytes, &word, sizeof word);
    if (copies > 1 &&
        std::all_of(bytes, bytes + sizeof word, [&bytes](Uint8 b) { return b == bytes[0]; })) {
      std::memset(at, bytes[0], copies * sizeof word);  // a silence, mostly
    } else {
      for (size_t k = 0; k < copies; ++k) std::memcpy(at + k * sizeof word, bytes, sizeof word);
    }
    at += copies * sizeof word;
  });
}

}  // namespace

void StoreSampleAnyFormat(Uint8* at, float value, SDL_AudioFormat format) {
  const int bits = SDL_AUDIO_BITSIZE(format);
  uint32_t word = 0;
  if (SDL_AUDIO_ISFLOAT(format)) {
    std::memcpy(&word, &value, sizeof word);
  } else {
    const double top = std::ldexp(1.0, bits - 1);
    const auto scaled = static_cast<int64_t>(
        std::lround(std::clamp(static_cast<double>(value), -1.0, 1.0) * (top - 1)));
    word = static_cast<uint32_t>(SDL_AUDIO_ISSIGNED(format) ? scaled
                                                            : scaled + static_cast<int64_t>(top));
  }
  const int bytes = bits / 8;
  for (int b = 0; b < bytes; ++b) {
    const int index = SDL_AUDIO_ISBIGENDIAN(format) ? bytes - 1 - b : b;
    at[index] = static_cast<Uint8>(word >> (8 * b));
  }
}

void StoreSamples(Uint8* at, const float* samples, size_t count, int channels,
                  SDL_AudioFormat format) {
  const auto perFrame = static_cast<size_t>(std::max(channels, 0));
  switch (format) {
    case AUDIO_F32SYS:
      StoreNative<float>(at, samples, count, perFrame, [](float value) { return value; });
      return;
    case AUDIO_S16SYS:
      StoreNative<int16_t>(at, samples, count, perFrame,
                           [](float value) { return ScaledSample<int16_t>(value, 32768.0); });
      return;
    case AUDIO_S32SYS:
      StoreNative<int32_t>(at, samples, count, perFrame,
                           [](float value) { return ScaledSample<int32_t>(value, 2147483648.0); });
      return;
    default:
      break;
  }
  const auto bytes = static_cast<size_t>(SDL_AUDIO_BITSIZE(format) / 8);
  ForEachRun(samples, count, [&at, perFrame, bytes, format](float value, size_t length) {
    Uint8 word[4] = {};
    StoreSampleAnyFormat(word, value, format);
    for (size_t k = 0; k < length * perFrame; ++k, at += bytes) std::memcpy(at, word, bytes);
  });
}

}  // namespace merry
