// Music strings in virtual time: the L and N commands, note pitches and lengths, when PlayMusic
// returns, and the refusal of bad strings.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless/headless.h"

namespace merry {

namespace {

// Checks how PlayMusic turns each note of a string into a sounding item and a rest, and how far
// virtual time has moved when the call comes back. Each test gets a new console joined to a
// headless platform, so its clock starts at period 0 with an empty log. A test plays a string,
// waits for silence if the queued items must also have their turn, and compares the speaker's log
// with periods worked out by hand. The parameterised fixtures below build on the same pair of
// console and platform.
class MusicTest : public ::testing::Test {
 protected:
  MusicTest() {
    h.untilPeriod = SecondsToPeriods(600);
    AttachHeadless(c, h);
  }
  uint64_t Now() const { return c.speaker.clockPeriods; }
  // An item enters the log when it begins, with its whole length, so one that is still queued is
  // not here yet.
  const std::vector<SoundLogEntry>& Log() const { return c.speaker.log; }
  void WaitUntilIdle() { WaitForSilence(c); }
  // Every item began where the one before it ended.
  void ExpectBackToBack() {
    // Item 0 has none before it. A log of fewer than two items passes unchecked, so callers check
    // the size as well.
    for (size_t i = 1; i < Log().size(); ++i) {
      EXPECT_EQ(Log()[i].startPeriod, Log()[i - 1].startPeriod + Log()[i - 1].lengthPeriods)
          << "item " << i;
    }
  }

  Console c;
  Headless h;
};

TEST_F(MusicTest, AJingleReturnsDuringTheRestAfterItsFirstNote) {
  PlayMusic(c, "L64N51N50");
  // The call comes back once a single note waits and the item before it is in its last period. The
  // rest after N51 lasts one period, 15, so its first period is also its last.
  EXPECT_EQ(Now(), 15u);
  EXPECT_EQ(SoundingPitch(c.speaker), 0);
  EXPECT_TRUE(c.speaker.current.isSilence);
  EXPECT_EQ(c.speaker.periodsLeft, 1u);
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], (SoundLogEntry{0, 1175, 15}));
  EXPECT_EQ(Log()[1], (SoundLogEntry{15, 0, 1}));

  WaitUntilIdle();  // the second note is heard after the call has returned
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[2], (SoundLogEntry{16, 1109, 15}));
  EXPECT_EQ(Log()[3], (SoundLogEntry{31, 0, 1}));
}

class NoteLengthCommandTest : public MusicTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(NoteLengthCommandTest, Length60SoundsSixteenPeriodsAndRestsOne) {
  PlayMusic(c, GetParam());
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0], (SoundLogEntry{0, 3520, 16}));
  EXPECT_EQ(Log()[1], (SoundLogEntry{16, 0, 1}));
}

// All four spellings must give the same log: blanks may stand around commands, though not inside
// one, as the refused "L 8" below shows.
INSTANTIATE_TEST_SUITE_P(EitherCaseAndBlanks, NoteLengthCommandTest,
                         ::testing::Values("l60N70", "L60N70", "L60n70", " \tL60  N70\t "));

// The length is kept in the speaker between calls. Each string queues a note and a rest, so entry
// 2 is the second string's note.
TEST_F(MusicTest, ANoteLengthStaysInForceForTheNextString) {
  PlayMusic(c, "L64N51");
  PlayMusic(c, "N50");
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[2].lengthPeriods, 15u);  // a quarter note would be 300
  EXPECT_EQ(c.speaker.noteLength, 64);
}

TEST_F(MusicTest, AQuarterNoteIsTheLengthAtStart) {
  // Units become periods by adding half of them, rounded down: 175 + 87 = 262 and 25 + 12 = 37.
  PlayMusic(c, "N50");  // 200 units: 175 sound and 25 rest
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 2u);
  EXPECT_EQ(Log()[0].lengthPeriods, 262u);
  EXPECT_EQ(Log()[1].lengthPeriods, 37u);
}

struct NotePitch {
  int note;
  int pitchHz;
};

void PrintTo(const NotePitch& k, std::ostream* out) {
  *out << "N" << k.note;
}

class NotePitchTest : public MusicTest, public ::testing::WithParamInterface<NotePitch> {};

TEST_P(NotePitchTest, SoundsAtItsPitch) {
  // On an idle output the first note begins at once, so entry 0 is there without a wait.
  PlayMusic(c, "L64N" + std::to_string(GetParam().note));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log()[0].pitchHz, GetParam().pitchHz);
}

// Twelve notes down halve the pitch, rounded to the nearest hertz: N50 is 24 notes below N74, and
// 4435 / 4 = 1108.75 gives 1109. N0 is logged with pitch 0.
INSTANTIATE_TEST_SUITE_P(
    NotesInUseAndTheEnds, NotePitchTest,
    ::testing::Values(NotePitch{50, 1109}, NotePitch{51, 1175}, NotePitch{64, 2489},
                      NotePitch{65, 2637}, NotePitch{66, 2794}, NotePitch{67, 2960},
                      NotePitch{68, 3136}, NotePitch{69, 3323}, NotePitch{70, 3520},
                      NotePitch{71, 3730}, NotePitch{72, 3951}, NotePitch{73, 4186},
                      NotePitch{74, 4435}, NotePitch{1, 65},  // 4186 / 64 = 65.4
                      NotePitch{12, 123},                     // 7902 / 64 = 123.47
                      NotePitch{84, 7902},                    // the top of the table itself
                      NotePitch{0, 0}));

TEST_F(MusicTest, ARestTakesANotesTimeInSilence) {
  PlayMusic(c, "L64N0N51");
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log()[0], (SoundLogEntry{0, 0, 15}));
  EXPECT_EQ(Log()[1], (SoundLogEntry{15, 0, 1}));
  EXPECT_EQ(Log()[2], (SoundLogEntry{16, 1175, 15}));
}

TEST_F(MusicTest, TheTitleTuneReturnsWithItsLastNoteToCome) {
  PlayMusic(c, "l60N70N69N68N67N66N65N64N70N69N68N70N71N72N73N74N70N69N68");
  // 18 notes of 16 + 1 periods: the call returns in the rest after the 17th note.
  EXPECT_EQ(Now(), 17u * 16 + 16);
  EXPECT_EQ(c.speaker.queueCount, 2);  // the last note and its rest
  // The queue is a ring, and queueHead is the slot of the item that begins next, here the final
  // N68.
  EXPECT_EQ(c.speaker.queue[static_cast<size_t>(c.speaker.queueHead)].pitchHz, 3136);
  WaitUntilIdle();
  EXPECT_EQ(Log().size(), 36u);
  ExpectBackToBack();
}

TEST_F(MusicTest, AStringLongerThanTheQueuePlaysInOrderWithoutGaps) {
  std::string music = "L64";
  for (int i = 0; i < 30; ++i) music += i % 2 == 0 ? "N50" : "N51";
  PlayMusic(c, music);
  // A note and its rest take 16 periods, so the 29th rest begins at 28 x 16 + 15 = 463.
  EXPECT_EQ(Now(), 16u * 29 - 1);  // in the rest after the 29th note
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 60u);
  ExpectBackToBack();
  // Even entries are notes and odd ones their rests, so i / 2 is the note's place in the string.
  for (size_t i = 0; i < Log().size(); i += 2) {
    EXPECT_EQ(Log()[i].pitchHz, (i / 2) % 2 == 0 ? 1109 : 1175);
  }
}

TEST_F(MusicTest, NotesQueueBehindATone) {
  PlayTone(c, 440, 1.0);
  PlayMusic(c, "L64N51");
  WaitUntilIdle();
  ASSERT_EQ(Log().size(), 3u);
  EXPECT_EQ(Log()[1], (SoundLogEntry{33, 1175, 15}));
}

class BadMusicTest : public MusicTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadMusicTest, IsRefusedWithError5AndPlaysNothing) {
  try {
    PlayMusic(c, GetParam());
    FAIL() << "not refused";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.number, kIllegalFunctionCall);
  }
  EXPECT_TRUE(SpeakerIdle(c.speaker));
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(c.speaker.noteLength, 4);  // a refused string changes nothing, not even its L
}

// L8N50X has good commands before the bad one: its note must not sound and the length must stay 4,
// not 8. The long number does not fit 32 bits and must be refused, not wrapped into range.
INSTANTIATE_TEST_SUITE_P(CommandsOutOfRange, BadMusicTest,
                         ::testing::Values("L0", "L65", "N85", "N", "L", "L8N50X", "N-1", "T120N50",
                                           "L 8", "N50;", "L99999999999999"));

}  // namespace

}  // namespace merry
