// The error trap (the handler, resuming after the raising statement, an error inside the handler)
// and the report of an unhandled error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "tests/support/screen_text.h"

namespace merry {

namespace {

std::string Trimmed(std::string row) {
  // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is erased
  // and the result is empty.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

TEST(ErrorTrap, TheHandlerRunsAndTheProgramGoesOnAfterTheRaisingStatement) {
  Console c;
  std::vector<std::string> steps;
  InstallErrorTrap(c, [&](Console& con) {
    steps.push_back("handler " + std::to_string(ErrorNumber(con)));
    // Leaving the handler this way makes the RaiseError below return to its caller, so "after" is
    // recorded. The second error shows that the trap stays installed once it has been used.
    ContinueAfterError(con);
  });
  steps.emplace_back("before");
  RaiseError(c, 251);
  steps.emplace_back("after");
  RaiseError(c, 252);
  steps.emplace_back("end");
  EXPECT_EQ(steps,
            (std::vector<std::string>{"before", "handler 251", "after", "handler 252", "end"}));
  // The number is readable inside the handler but is back at 0 once the program has gone on.
  EXPECT_EQ(ErrorNumber(c), 0);
}

TEST(ErrorTrap, ContinueAfterErrorNeverReturnsToTheHandler) {
  Console c;
  std::vector<std::string> steps;
  InstallErrorTrap(c, [&](Console& con) {
    // For 251 the call must leave the handler at once, so nothing is recorded. For 252 it is
    // skipped and the handler runs to its end, which shows that the recording line can be reached.
    if (ErrorNumber(con) == 251) ContinueAfterError(con);
    steps.emplace_back("rest of the handler");
  });
  RaiseError(c, 251);
  EXPECT_TRUE(steps.empty());
  RaiseError(c, 252);
  EXPECT_EQ(steps, std::vector<std::string>{"rest of the handler"});
}

TEST(ErrorTrap, RefusedNumbersRaiseError5) {
  Console c;
  std::vector<int> seen;
  InstallErrorTrap(c, [&](Console& con) { seen.push_back(ErrorNumber(con)); });
  // The accepted range is 1 to 255: 0, 256 and -1 lie just outside or below it and arrive as 5,
  // while 255 is the upper limit and arrives unchanged.
  for (const int number : {0, 256, -1, 255}) RaiseError(c, number);
  EXPECT_EQ(seen, (std::vector<int>{5, 5, 5, 255}));
}

TEST(ErrorTrap, WithoutATrapAnErrorUnwindsWithWhereItHappened) {
  Console c;
  // The scope must be alive when the error is raised: its name is what the exception carries in
  // `where`.
  RoutineScope scope(c, "ListCatalogue");
  try {
    RaiseError(c, 57);
    ADD_FAILURE() << "the error did not unwind";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.number, 57);
    EXPECT_EQ(error.where, "ListCatalogue");
  }
}

// Runs `main` on the headless platform with `script` typed, capturing the standard error.
class ErrorReportTest : public ::testing::Test {
 protected:
  HeadlessResult Run(const std::string& script, const std::function<void(Console&)>& main) {
    // The keys and the time limit have to be in place before RunHeadless starts, and the capture
    // has to enclose the whole run, because the report is written before RunHeadless returns its
    // status.
    h.keys = ParseKeyScript(script);
    h.untilPeriod = SecondsToPeriods(60);
    ::testing::internal::CaptureStderr();
    const HeadlessResult result = RunHeadless(c, h, main);
    stderrText = ::testing::internal::GetCapturedStderr();
    return result;
  }
  std::string Row(int row) { return Trimmed(test_support::ReadScreenText(c, row)); }

  Console c;
  Headless h;
  std::string stderrText;
};

TEST_F(ErrorReportTest, ShowsTheMessageOnTheTextScreenAndWaitsForAKeyAfterAPause) {
  const HeadlessResult result = Run("x<wait:2>y", [](Console& con) {
    // The menu is being built on the hidden page when the catalogue fails.
    SelectMode(con, 8, 1, 0);
    // Colour 0 would make the report unreadable if it were kept; the check for foreground 7 below
    // shows that the report sets its own.
    SetColour(con, 0);
    RoutineScope scope(con, "ListCatalogue");
    RaiseError(con, 53);
  });
  EXPECT_EQ(result.status, 255);
  // Mode 8 was active when the error came, so the report has to return to the 80-column text mode
  // before it writes.
  EXPECT_EQ(c.display.mode, 0);
  EXPECT_EQ(c.display.columns, 80);
  EXPECT_EQ(Row(1), "File not found in ListCatalogue");
  EXPECT_EQ(Row(2), "Hit any key to return to system");
  EXPECT_EQ(CellAt(c, 1, 1).foreground, 7);
  // The x came during the pause and was thrown away: the y ended the report.
  EXPECT_EQ(c.speaker.clockPeriods, SecondsToPeriods(2.2));
  // The y that ended the report was consumed with it, so no key is left for a later read.
  EXPECT_EQ(ReadKey(c), "");
  EXPECT_EQ(stderrText, "File not found in ListCatalogue (error 53)\n");
}

TEST_F(ErrorReportTest, TheHostsAccountReachesStandardErrorWithItsControlCodesEscaped) {
  // A link's target, named by whoever made the link: it must not set the terminal's title.
  const HeadlessResult result = Run("<wait:1>k", [](Console&) {
    // Thrown directly, since the third field, the host's account, is given here along with the
    // number and the routine. Standard error gets it on a line of its own ahead of the message,
    // with ESC and BEL each turned into four printable characters.
    throw BasicError{kFileNotFound, "ListCatalogue",
                     "MERRYMKR.DAT -> /tmp/\x1b]0;OWNED\x07/x: No such file or directory"};
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(stderrText,
            "merry20: MERRYMKR.DAT -> /tmp/\\x1b]0;OWNED\\x07/x: No such file or directory\n"
            "File not found in ListCatalogue (error 53)\n");
}

TEST_F(ErrorReportTest, FollowsWhatTheTextScreenAlreadyShows) {
  const HeadlessResult result = Run("<wait:1>k", [](Console& con) {
    // This text takes row 1, so the report must start on row 2 and not overwrite it. No
    // RoutineScope is open, hence a message without "in" and a routine name.
    WriteText(con, "Starting the game", false);
    RaiseError(con, 7);
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(Row(1), "Starting the game");
  EXPECT_EQ(Row(2), "Out of memory");
  EXPECT_EQ(Row(3), "Hit any key to return to system");
}

TEST_F(ErrorReportTest, AnErrorInsideTheRunningHandlerEndsTheProgram) {
  const HeadlessResult result = Run("<wait:1>k", [](Console& con) {
    // The trap does not catch an error from its own handler: error 5 is reported in place of 251,
    // with BonusPass as the routine because that scope is still open.
    InstallErrorTrap(con, [](Console& inner) { RaiseError(inner, 5); });
    RoutineScope scope(con, "BonusPass");
    RaiseError(con, 251);
    WriteText(con, "resumed", true);
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(Row(1), "Illegal function call in BonusPass");
  EXPECT_NE(Row(1), "resumed");
}

TEST_F(ErrorReportTest, ANumberWithoutAMessageIsReportedAsUnprintable) {
  // 252 is within the accepted range, so it is not changed to 5; it only has no text of its own.
  const HeadlessResult result = Run("<wait:1>k", [](Console& con) { RaiseError(con, 252); });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(Row(1), "Unprintable error");
}

TEST_F(ErrorReportTest, ClosingTheWindowDuringTheReportKeepsStatus255) {
  const HeadlessResult result = Run("", [](Console& con) {
    {
      // The flag is set under the console's lock, and the block releases the lock before the error
      // is raised.
      ConsoleGuard held(con.lock);
      con.quitRequested = true;
    }
    // The script holds no key, so the quit request has to end the wait, and the status must still
    // be the error's 255.
    RaiseError(con, 61);
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(stderrText, "Disk full (error 61)\n");
}

}  // namespace

}  // namespace merry
