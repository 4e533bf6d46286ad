// Inputs of the catalogue fuzz targets replayed through the same checks. The seeds show that the
// checks see what a run does; an input a fuzzer finds a fault with joins these tables.
#include <string>
#include <vector>

#include "catalogue_fixture.h"
#include "fuzz/fuzz_catalogue_list.h"
#include "fuzz/fuzz_dialog_keys.h"

namespace merry {

namespace catalogue_test {
namespace {

struct ListingCase {
  const char* what;
  std::string bytes;
};

class FuzzedListingTest : public ::testing::TestWithParam<ListingCase> {
 protected:
  TempDirectory dir;
};

// The checks of the fuzz targets work on the catalogue of the current directory: they run in a
// child working in the test's folder.
TEST_P(FuzzedListingTest, ListsAsTheRulesOfTheListSay) {
  CheckInFolder(dir.path(),
                [] { EXPECT_EQ(fuzz_catalogue::CheckListing(GetParam().bytes, false), ""); });
}

INSTANTIATE_TEST_SUITE_P(
    Files, FuzzedListingTest,
    ::testing::Values(
        ListingCase{"Empty", ""}, ListingCase{"ThreeGames", NumberedRecords(3)},
        ListingCase{"NinetyBytes", NumberedRecords(1) + std::string(30, 'h')},
        ListingCase{"HalfOfThreeRecordsRoundsToTwo", NumberedRecords(2) + std::string(30, 'h')},
        ListingCase{"ThirteenGames", NumberedRecords(13)},
        ListingCase{"ZeroNameAndControlCodes", Record("Shown", "a") + std::string(1, '\0') +
                                                   Record("Hidden", "b").substr(1) +
                                                   Record("Bell\aTab\tUp\x1e"
                                                          "Clear\f",
                                                          "c")}),
    [](const ::testing::TestParamInfo<ListingCase>& p) { return p.param.what; });

TEST(FuzzedListingCheck, AMissingFileIsCreatedEmpty) {
  TempDirectory dir;
  CheckInFolder(dir.path(), [] { EXPECT_EQ(fuzz_catalogue::CheckListing("", true), ""); });
  EXPECT_EQ(CatalogueOnDisk(dir.path()), "");
}

TEST(FuzzedListingCheck, HalvesOfRecordsRoundToTheEvenCount) {
  EXPECT_EQ(fuzz_catalogue::RoundedRecordCount(30), 0);
  EXPECT_EQ(fuzz_catalogue::RoundedRecordCount(90), 2);
  EXPECT_EQ(fuzz_catalogue::RoundedRecordCount(150), 2);
  EXPECT_EQ(fuzz_catalogue::RoundedRecordCount(151), 3);
  EXPECT_EQ(fuzz_catalogue::RoundedRecordCount(209), 3);
  // The catalogue's own count, in floating point, agrees at every length.
  for (uint64_t length = 0; length <= 100 * 60; ++length) {
    ASSERT_EQ(CountRecords(static_cast<int64_t>(length)),
              fuzz_catalogue::RoundedRecordCount(length))
        << length;
  }
}

// --- Keys into the dialogs ---

// Key bytes of the dialog target: the index of the key in its table.
enum Key : uint8_t {
  k1 = 1,
  k2 = 2,
  kY = 10,
  kEnter = 13,
  kLeft = 17,
  kA = 21,
  kT = 22,
  kQ = 23,
  kSpace = 26,
  kX = 27,
  kG = 28,
};

struct DialogCase {
  const char* what;
  std::vector<uint8_t> input;
  std::vector<std::string> namesAfter;  // the names in the file after the run
  bool restarts = false;                // a game was chosen (otherwise the run quits)
};

class FuzzedDialogTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  TempDirectory dir;
};

TEST_P(FuzzedDialogTest, EndsInItsOwnWaysAndChangesTheCatalogueOnlyAsTheDialogsDo) {
  const std::vector<uint8_t>& input = GetParam().input;
  CheckInFolder(dir.path(), [&] {
    EXPECT_EQ(
        fuzz_dialog::CheckDialogRun(fuzz_dialog::DecodeInput(input.data(), input.size()), nullptr),
        "");
  });
  EXPECT_EQ(NamesOnDisk(dir.path()), GetParam().namesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FuzzedDialogTest,
    ::testing::Values(
        // Three games, then "xg" added with the path "x", then quit.
        DialogCase{"AddAGame",
                   {3, 0, 4, 0, kA, kX, kG, kEnter, kX, kEnter, kY, kEnter, kQ},
                   {"Game#1", "Game#2", "Game#3", "xg"}},
        // Removing game 2 also drops the record never listed and the blank one.
        DialogCase{"RemoveTheSecond", {4, 0, 1, 2, 3, kT, k2, kEnter, kY, kEnter, kQ}, {"Game#1"}},
        // Game 1's path ":" runs and the launcher restarts.
        DialogCase{
            "ChooseTheFirst", {2, 0, 4, kG, k1, kEnter, kY, kEnter}, {"Game#1", "Game#2"}, true},
        // Thirteen games and a piece of a record: the full box, and nothing written.
        DialogCase{"AddToAFullCatalogue",
                   {13 + 14 * 16, 0,  0,      0,     0,      0,  0,      0,      0, 0, 0, 0, 0, 0,
                    kA,           kX, kEnter, kLeft, kEnter, kY, kEnter, kSpace, kQ},
                   {"Game#1", "Game#2", "Game#3", "Game#4", "Game#5", "Game#6", "Game#7", "Game#8",
                    "Game#9", "Game#10", "Game#11", "Game#12", "Game#13"}}),
    [](const ::testing::TestParamInfo<DialogCase>& p) { return p.param.what; });

TEST(FuzzedDialogCheck, EveryByteTypesAKeyOfItsOwn) {
  EXPECT_EQ(fuzz_dialog::KeyTable().size(), 64u);
}

TEST(FuzzedDialogCheck, RefusesAChangeNoDialogMakes) {
  const std::string three = NumberedRecords(3);
  EXPECT_EQ(fuzz_dialog::CheckChange(three, three + Record("xg", "x")), "");
  EXPECT_EQ(fuzz_dialog::CheckChange(three, NumberedRecords(1) + three.substr(120)), "");
  EXPECT_NE(fuzz_dialog::CheckChange(three, three + Record("Game#9", "x")), "")
      << "a record that was never typed";
  EXPECT_NE(fuzz_dialog::CheckChange(
                three, three.substr(60, 60) + three.substr(0, 60) + three.substr(120)),
            "")
      << "two games changed places";
  EXPECT_NE(fuzz_dialog::CheckChange(three, three.substr(120)), "") << "two games gone";
  EXPECT_NE(fuzz_dialog::CheckChange(NumberedRecords(12), NumberedRecords(12) + Record("x", "")),
            "")
      << "a thirteenth game";
}

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
