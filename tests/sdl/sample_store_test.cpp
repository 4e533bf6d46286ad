// The fast sample stores write exactly the bytes of the general one, in every format a device
// may give, for the voice's own samples and for the values where a conversion can slip: halves
// that round away from zero, the ends of the range and beyond, -0.0, and runs of equal samples.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "console/test_only.h"
#include "platform/sdl/audio/sample_store.h"

namespace merry {

namespace {

std::vector<float> Samples() {
  std::vector<float> v = RenderSoundLog({{0, 1000, 40}, {40, 0, 20}, {60, 4435, 30}}, 48000);
  const float inf = std::numeric_limits<float>::infinity();
  for (float x : {0.0f, -0.0f, 1.0f, -1.0f, 1.5f, -1.5f, inf, -inf, 0.5f, -0.5f, 0.25f, 1e-30f,
                  -1e-30f, std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, 0.0f)}) {
    v.push_back(x);
  }
  // Samples that scale to just below, at and just above a half, for 8, 16 and 32 bits.
  for (double top : {127.0, 32767.0, 2147483647.0}) {
    for (double k : {0.5, 1.5, 100.5, top - 0.5}) {
      const auto at = static_cast<float>(k / top);
      for (float x : {std::nextafter(at, 0.0f), at, std::nextafter(at, 1.0f)}) {
        v.push_back(x);
        v.push_back(-x);
      }
    }
  }
  std::mt19937 random(20);
  std::uniform_real_distribution<float> any(-1.2f, 1.2f);
  for (int i = 0; i < 20000; ++i) v.push_back(any(random));
  // Runs of equal samples of several lengths, the last one to the end.
  for (int length : {2, 3, 17, 256}) v.insert(v.end(), static_cast<size_t>(length), any(random));
  return v;
}

TEST(SampleStoreTest, EveryPathWritesTheBytesOfTheGeneralStore) {
  const std::vector<float> samples = Samples();
  const SDL_AudioFormat formats[] = {AUDIO_U8,     AUDIO_S8,     AUDIO_U16LSB, AUDIO_S16LSB,
                                     AUDIO_U16MSB, AUDIO_S16MSB, AUDIO_S32LSB, AUDIO_S32MSB,
                                     AUDIO_F32LSB, AUDIO_F32MSB};
  for (const SDL_AudioFormat format : formats) {
    const size_t bytes = SDL_AUDIO_BITSIZE(format) / 8;
    for (const int channels : {1, 2, 6}) {
      const size_t frame = bytes * static_cast<size_t>(channels);
      std::vector<Uint8> expected(samples.size() * frame);
      for (size_t i = 0; i < samples.size(); ++i) {
        for (int channel = 0; channel < channels; ++channel) {
          StoreSampleAnyFormat(&expected[i * frame + static_cast<size_t>(channel) * bytes],
                               samples[i], format);
        }
      }
      std::vector<Uint8> stored(expected.size() + 1, 0xA5);  // one guard byte past the end
      StoreSamples(stored.data(), samples.data(), samples.size(), channels, format);
      EXPECT_EQ(stored.back(), 0xA5) << "wrote past the stream, format " << format;
      stored.pop_back();
      size_t first = 0;
      while (first < stored.size() && stored[first] == expected[first]) ++first;
      EXPECT_EQ(first, stored.size())
          << "format 0x" << std::hex << format << std::dec << ", " << channels
          << " channels: first wrong sample " << samples[first / frame];
    }
  }
}

}  // namespace

}  // namespace merry
