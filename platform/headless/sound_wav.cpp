// A run's sound as a WAV file: the sound log rendered offline by the speaker's own voice.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>

#include "console/test_only.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

void PutLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out.put(static_cast<char>((value >> (8 * b)) & 0xff));
}

}  // namespace

bool WriteSoundWav(const std::vector<SoundLogEntry>& log, const std::string& path, int sampleRate) {
  if (sampleRate < 8000 || sampleRate > 384000) return false;
  LogPlayback playback;
  StartLogPlayback(playback, log, sampleRate);
  // A RIFF file holds at most 4 GiB: longer runs are cut there.
  const uint64_t samples = std::min<uint64_t>(playback.totalSamples, (UINT32_MAX - 36) / 2);
  const auto dataBytes = static_cast<uint32_t>(samples * 2);
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out.write("RIFF", 4);
  PutLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLittleEndian(out, 16, 4);  // the format chunk's size
  PutLittleEndian(out, 1, 2);   // integer samples
  PutLittleEndian(out, 1, 2);   // one channel
  PutLittleEndian(out, static_cast<uint32_t>(sampleRate), 4);
  PutLittleEndian(out, static_cast<uint32_t>(sampleRate) * 2, 4);  // bytes a second
  PutLittleEndian(out, 2, 2);                                      // bytes a frame
  PutLittleEndian(out, 16, 2);                                     // bits a sample
  out.write("data", 4);
  PutLittleEndian(out, dataBytes, 4);
  std::array<float, 4096> chunk{};
  uint64_t written = 0;
  while (written < samples) {
    const size_t n =
        RenderLogSamples(playback, chunk.data(),
                         static_cast<size_t>(std::min<uint64_t>(chunk.size(), samples - written)));
    if (n == 0) break;
    for (size_t i = 0; i < n; ++i) {
      const long value = std::lround(std::clamp(chunk[i], -1.0f, 1.0f) * 32767.0f);
      PutLittleEndian(out, static_cast<uint32_t>(static_cast<uint16_t>(value)), 2);
    }
    written += n;
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace merry
