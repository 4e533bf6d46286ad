// The keyboard: the type-ahead buffer, key reads with and without waiting, and the prompted line
// input with its answer rules, "Redo from start" and the scroll on the bottom rows.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

std::string Trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(TypeAhead, ReadKeyGivesTheEmptyTextAtOnceWhenNoKeyWaits) {
  Console c;
  EXPECT_EQ(ReadKey(c), "");
  EXPECT_EQ(c.speaker.clockPeriods, 0u);
}

TEST(TypeAhead, KeysComeOutOldestFirst) {
  Console c;
  PushKey(c.keyboard, "a");
  PushKey(c.keyboard, kKeyRight);
  PushKey(c.keyboard, "\r");
  EXPECT_EQ(ReadKey(c), "a");
  const std::string right = ReadKey(c);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0], '\0');
  EXPECT_EQ(right[1], 77);
  EXPECT_EQ(ReadKey(c), "\r");
  EXPECT_EQ(ReadKey(c), "");
}

TEST(TypeAhead, AFullBufferDropsFurtherKeys) {
  Console c;
  for (char key = 'a'; key < 'a' + 20; ++key) PushKey(c.keyboard, std::string(1, key));
  std::string read;
  for (std::string key = ReadKey(c); !key.empty(); key = ReadKey(c)) read += key;
  EXPECT_EQ(read, std::string("abcdefghijklmno").substr(0, kTypeAheadSize));
}

TEST(WaitKey, WaitsForTheKeyAndGivesCodeZeroAloneForAnExtendedKey) {
  Console c;
  Headless h;
  h.keys = ParseKeyScript("<wait:1><Left>");
  AttachHeadless(c, h);
  const std::string key = WaitKey(c);
  EXPECT_EQ(key, std::string(1, '\0'));
  EXPECT_NE(key, kKeyEsc);
  EXPECT_EQ(c.speaker.clockPeriods, SecondsToPeriods(1.1));
  EXPECT_EQ(ReadKey(c), "");  // the scan code went with it
}

// The four key reads: `Read...` never waits, `Wait...` waits for the key; `...TypedKey` gives
// the key whole with its pad button, ReadKey its text, WaitKey its first character alone.
struct KeyReadCase {
  const char* name;
  TypedKey (*read)(Console&);
  bool waits;
  bool whole;    // the extended key's scan code comes with it
  bool withPad;  // the pad button comes with it
};

void PrintTo(const KeyReadCase& k, std::ostream* out) {
  *out << k.name;
}

class KeyReadTest : public ::testing::TestWithParam<KeyReadCase> {};

TEST_P(KeyReadTest, WaitsOrNotAndGivesTheKeyAsItsNameSays) {
  const KeyReadCase& read = GetParam();
  Console c;
  Headless h;
  h.keys = ParseKeyScript("<wait:1><pad:up>");
  AttachHeadless(c, h);
  TypedKey key = read.read(c);
  if (read.waits) {
    EXPECT_EQ(c.speaker.clockPeriods, SecondsToPeriods(1.1));
  } else {
    EXPECT_EQ(key.text, "");
    EXPECT_EQ(key.pad, PadButton::kNone);
    EXPECT_EQ(c.speaker.clockPeriods, 0u);
    PushKey(c.keyboard, TypedKey{kKeyUp, PadButton::kUp});
    key = read.read(c);
  }
  EXPECT_EQ(key.text, read.whole ? kKeyUp : kKeyUp.substr(0, 1));
  EXPECT_EQ(key.pad, read.withPad ? PadButton::kUp : PadButton::kNone);
  // Taken whole, also by the reads that give only a part of it.
  EXPECT_EQ(ReadTypedKey(c).text, "");
}

INSTANTIATE_TEST_SUITE_P(
    Reads, KeyReadTest,
    ::testing::Values(
        KeyReadCase{"ReadKey", [](Console& c) { return TypedKey{ReadKey(c)}; }, false, true, false},
        KeyReadCase{"ReadTypedKey", ReadTypedKey, false, true, true},
        KeyReadCase{"WaitKey", [](Console& c) { return TypedKey{WaitKey(c)}; }, true, false, false},
        KeyReadCase{"WaitTypedKey", WaitTypedKey, true, true, true}),
    [](const ::testing::TestParamInfo<KeyReadCase>& each) { return each.param.name; });

// Types `script` into PromptLine("Play") asked at the text position set beforehand (row 1,
// column 1 unless a test moves it), and keeps the screen as the answer left it.
class PromptLineTest : public ::testing::Test {
 protected:
  std::string Ask(const std::string& script, std::string_view prompt = "Play") {
    h.keys = ParseKeyScript(script);
    std::string answer;
    const HeadlessResult result = RunHeadless(c, h, [&](Console& con) {
      answer = PromptLine(con, prompt);
      for (int row = 1; row <= kTextRows; ++row) {
        rows[row] = Trimmed(test_support::ReadScreenText(con, row));
      }
      after = CurrentPosition(con);
      cursorAfter = con.display.inputCursor;
    });
    EXPECT_EQ(result.status, 0);
    return answer;
  }
  std::string Row(int row) { return rows[row]; }

  Console c;
  Headless h;
  std::string rows[kTextRows + 1];
  TextPosition after;
  bool cursorAfter = true;
};

struct AnswerCase {
  const char* typed;
  const char* answer;
};

void PrintTo(const AnswerCase& a, std::ostream* out) {
  *out << '"' << a.typed << '"';
}

class PromptAnswerTest : public PromptLineTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PromptAnswerTest, TakesTheAnswerFromTheLine) {
  EXPECT_EQ(Ask(GetParam().typed), GetParam().answer);
  EXPECT_EQ(Row(3), "");  // asked once
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PromptAnswerTest,
    ::testing::Values(AnswerCase{"n<Enter>", "n"}, AnswerCase{"  n  <Enter>", "n"},
                      AnswerCase{"<Tab> n<Enter>", "n"}, AnswerCase{"a b<Enter>", "a b"},
                      AnswerCase{"\"a, b \"<Enter>", "a, b "}, AnswerCase{"  \"y\"  <Enter>", "y"},
                      AnswerCase{"\"open<Enter>", "open"}, AnswerCase{"<Enter>", ""},
                      AnswerCase{"nx<Backspace><Enter>", "n"},
                      AnswerCase{"abc<Esc>y<Enter>", "y"}));

TEST_F(PromptLineTest, WritesThePromptAndTheTypedLine) {
  EXPECT_EQ(Ask("  n<Enter>"), "n");
  EXPECT_EQ(Row(1), "Play?   n");
  EXPECT_EQ(after.row, 2);
  EXPECT_EQ(after.column, 1);
}

class RefusedAnswerTest : public PromptLineTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedAnswerTest, AsksAgainAfterRedoFromStart) {
  EXPECT_EQ(Ask(std::string{GetParam()} + "<Enter>y<Enter>"), "y");
  EXPECT_EQ(Row(1), std::string{"Play? "} + GetParam());
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "Redo from start");
  EXPECT_EQ(Row(4), "Play? y");
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedAnswerTest,
                         ::testing::Values("n,x", "n,", ",", "\"a\"b"));

TEST_F(PromptLineTest, ARefusedAnswerOnRow23ScrollsAndAsksAgainOnRow24) {
  SelectMode(c, 9, 0, 0);
  SetTextGrid(c, 40, 25);
  WriteText(c, "TOP", false);
  SetTextPosition(c, 23, 1);
  const char* prompt = "You Loose!, play again, y/n";
  // The second prompt is asked by the time the first key of the second answer arrives.
  std::string rowOfSecondPrompt;
  h.atPeriod.emplace_back(SecondsToPeriods(0.65), [&](const Frame&) {
    rowOfSecondPrompt = Trimmed(test_support::ReadScreenText(c, 24));
  });
  EXPECT_EQ(Ask("n,x<Enter><wait:0.5>n<Enter>", prompt), "n");
  EXPECT_EQ(rowOfSecondPrompt, "You Loose!, play again, y/n?");
  // The Enter of the second answer scrolled once more.
  EXPECT_EQ(Row(20), "You Loose!, play again, y/n? n,x");
  EXPECT_EQ(Row(21), "");
  EXPECT_EQ(Row(22), "Redo from start");
  EXPECT_EQ(Row(23), "You Loose!, play again, y/n? n");
  EXPECT_EQ(Row(1), "");  // the top row scrolled away
}

TEST_F(PromptLineTest, BackspaceGoesBackOverTheRowEnd) {
  SetTextPosition(c, 5, 75);
  EXPECT_EQ(Ask("abcd<Backspace><Backspace>x<Enter>", "Q"), "abx");
  EXPECT_EQ(Row(5).substr(74), "Q? abx");
  EXPECT_EQ(Row(6), "");
}

TEST_F(PromptLineTest, BackspaceFindsCharactersThatTheScrollMovedUp) {
  SetTextPosition(c, 24, 76);
  // The third character runs on past row 24, which scrolls the prompt up to row 23.
  EXPECT_EQ(Ask("abc<Backspace><Backspace>z<Enter>", "Q"), "az");
  EXPECT_EQ(Row(23).substr(75), "Q? az");
  EXPECT_EQ(Row(24), "");
}

TEST_F(PromptLineTest, MarksTheInputPositionWithACursorInGraphicsModes) {
  SelectMode(c, 8, 0, 0);
  SetTextPosition(c, 10, 20);
  Frame whileTyping;
  h.atPeriod.emplace_back(SecondsToPeriods(0.15), [&](const Frame& f) { whileTyping = f; });
  EXPECT_EQ(Ask("ab<Enter>", "Name"), "ab");
  EXPECT_TRUE(whileTyping.cursorShown);
  EXPECT_EQ(whileTyping.cursorRow, 10);
  EXPECT_EQ(whileTyping.cursorColumn, 27);  // after "Name? a"
  EXPECT_FALSE(cursorAfter);
}

}  // namespace

}  // namespace merry
