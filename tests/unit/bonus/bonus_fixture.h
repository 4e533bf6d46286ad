// A bonus game on the headless platform, set up as the game sets itself up, ready for passes to
// be run one by one; with readers for the screen, the sound log and the way the program ended.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bonus/bonus_game.h"
#include "console/console.h"
#include "console/glyphs.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace bonus_test {

struct Tone {
  int pitchHz;
  uint32_t lengthPeriods;
  bool operator==(const Tone&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Tone& t) {
  return out << t.pitchHz << "Hz/" << t.lengthPeriods;
}

// Periods of the tone lengths the game uses.
inline constexpr uint32_t kTick02 = 6, kTick03 = 10, kTick04 = 13, kTick05 = 16, kTick07 = 22,
                          kTick1 = 33;

// The random state that makes the next RandomNumber give `wanted` / 2^24.
inline uint32_t RandomStateBefore(uint32_t wanted) {
  constexpr uint32_t kMultiplier = 0xFD43FD, kIncrement = 0xC39EC3, kMask = 0xFFFFFF;
  uint32_t inverse = kMultiplier;  // Newton's step doubles the correct low bits
  for (int i = 0; i < 5; ++i) inverse = (inverse * (2 - kMultiplier * inverse)) & kMask;
  return ((wanted - kIncrement) * inverse) & kMask;
}

// The character code whose glyph a cell of the given picture shows, with its ink; -1 when the
// cell holds no glyph in one colour.
struct CellLook {
  int code = -1;
  int ink = 0;
};

inline CellLook LookAt(const uint8_t* pixels, int width, int row, int column) {
  uint8_t bits[8] = {};
  int ink = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const uint8_t a = pixels[((row - 1) * 8 + y) * width + (column - 1) * 8 + x];
      if (a == 0) continue;
      if (ink != 0 && a != ink) return {};
      ink = a;
      bits[y] = static_cast<uint8_t>(bits[y] | (0x80 >> x));
    }
  }
  for (int code = 0; code < 256; ++code) {
    bool same = true;
    for (int y = 0; y < 8 && same; ++y) same = kGlyphs8x8[code][y] == bits[y];
    if (same) return {code == 0 ? ' ' : code, ink};
  }
  return {};
}

inline CellLook LookAt(const Frame& f, int row, int column) {
  return LookAt(f.pixels.data(), f.width, row, column);
}

inline std::string FrameRowText(const Frame& f, int row) {
  std::string text;
  for (int column = 1; column <= f.columns; ++column) {
    const CellLook look = LookAt(f, row, column);
    text += look.code < 0 ? '?' : static_cast<char>(look.code);
  }
  return text;
}

class BonusGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.untilPeriod = SecondsToPeriods(4 * 3600.0);  // a run that hangs stops instead
    AttachHeadless(c, h);
    PushKey(c.keyboard, " ");  // the key that leaves the intro screen
    BonusSetUp(c, s);
    Drain();
    MarkSound();
  }

  // Lets every queued tone play out.
  void Drain() { WaitForSilence(c); }
  // Marks the sound log once what is queued has played: later tones are the tests' own.
  void MarkSound() {
    Drain();
    soundMark = c.speaker.log.size();
  }
  // The tones started since the last mark, after letting the queue play out.
  std::vector<Tone> Tones() {
    Drain();
    std::vector<Tone> tones;
    for (size_t i = soundMark; i < c.speaker.log.size(); ++i) {
      tones.push_back({c.speaker.log[i].pitchHz, c.speaker.log[i].lengthPeriods});
    }
    return tones;
  }
  int CountTones(int pitchHz) {
    int n = 0;
    for (const Tone& t : Tones()) n += t.pitchHz == pitchHz;
    return n;
  }

  void Key(const std::string& key) { PushKey(c.keyboard, key); }
  void Keys(const std::string& typed) {
    for (const char ch : typed) Key(std::string(1, ch));
  }
  size_t KeysWaiting() const { return c.keyboard.typeAhead.size(); }

  // The next random number the game draws is `r` (a multiple of 2^-24).
  void NextRandom(double r) {
    c.randomState = RandomStateBefore(static_cast<uint32_t>(r * 16777216.0));
  }

  void Pass() { BonusPass(c, s); }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) Pass();
  }

  // The exit status when `run` ends the program, nothing when it returns.
  std::optional<int> EndStatus(const std::function<void()>& run) {
    try {
      run();
    } catch (const ProgramEnd& end) {
      return end.status;
    }
    return std::nullopt;
  }

  std::string Text(int row, int column, size_t length) {
    return test_support::ReadScreenText(c, row).substr(static_cast<size_t>(column - 1), length);
  }
  CellLook Look(int row, int column) {
    return LookAt(c.display.pages[0].data(), c.display.width, row, column);
  }
  bool ShowsMan(int row, int column) {
    const CellLook look = Look(row, column);
    return look.code == 2 && look.ink == kManColour;
  }

  Console c;
  Headless h;
  BonusState s;
  size_t soundMark = 0;
};

}  // namespace bonus_test

}  // namespace merry
