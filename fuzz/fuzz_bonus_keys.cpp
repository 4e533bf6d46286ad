// Any bytes as the keys of a bonus game: each byte picks a key and the time to its successor.
// The game must end only in its own ways (status 0, or still playing when the time is up).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bonus/bonus_game.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

const std::string& KeyOf(uint8_t byte) {
  static const std::string keys[] = {kKeyLeft, kKeyRight, kKeyDown, kKeyUp, kKeyEnter, kKeyEsc,
                                     "y",      "n",       ",",      "\"",   " ",       "\b"};
  return keys[byte % (sizeof keys / sizeof keys[0])];
}

}  // namespace

}  // namespace merry

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace merry;
  Console c;
  Headless h;
  uint64_t at = SecondsToPeriods(0.2);
  for (size_t i = 0; i < size && i < 4000; ++i) {
    at += 1 + (data[i] >> 4) * 8u;  // up to 121 periods between keys
    h.keys.push_back({at, KeyOf(data[i])});
  }
  h.untilPeriod = at + SecondsToPeriods(5);
  const HeadlessResult result = RunHeadless(c, h, [](Console& con) { RunBonusGame(con); });
  if (result.status != 0 && result.status != kStoppedStatus) __builtin_trap();
  return 0;
}
