// The catalogue file: the record count, the record reads and writes, the rewrite of a removal
// and which records a removal keeps.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "catalogue/catalogue_test_only.h"
#include "catalogue_fixture.h"

namespace merry {

namespace catalogue_test {
namespace {

// One length of the catalogue file in bytes and the record count expected for it; lengths need not
// be multiples of the 60-byte record.
struct LengthAndCount {
  int64_t length_bytes;
  int records;
};

// Needs neither folder nor console, because the count is worked out from the length alone.
class RecordCountTest : public ::testing::TestWithParam<LengthAndCount> {};

TEST_P(RecordCountTest, CountsTheLengthInRecordsRoundingHalvesToEven) {
  EXPECT_EQ(CountRecords(GetParam().length_bytes), GetParam().records);
}

// The odd multiples of 30 are the halves: 30 bytes are 0.5 records and give 0, 90 are 1.5 and give
// 2, 150 are 2.5 and give 2, 210 are 3.5 and give 4. 29 and 31 lie just either side of the first
// half. 780 shows that the count does not stop at twelve.
INSTANTIATE_TEST_SUITE_P(Lengths, RecordCountTest,
                         ::testing::Values(LengthAndCount{0, 0}, LengthAndCount{29, 0},
                                           LengthAndCount{30, 0}, LengthAndCount{31, 1},
                                           LengthAndCount{60, 1}, LengthAndCount{90, 2},
                                           LengthAndCount{150, 2}, LengthAndCount{210, 4},
                                           LengthAndCount{720, 12}, LengthAndCount{780, 13}));

TEST(StoreFieldTest, PadsWithBlanksAndCutsAtThirtyCharacters) {
  // Starts as zero bytes, so the blanks found after "Doom" must come from StoreField.
  std::array<char, kFieldLength> field{};
  StoreField(field, "Doom");
  EXPECT_EQ(FieldText(field), "Doom" + std::string(26, ' '));
  // The field still holds "Doom" here, so an empty text has to overwrite the old characters as
  // well.
  StoreField(field, "");
  EXPECT_EQ(FieldText(field), std::string(30, ' '));
  // 32 characters go in: the 29 x and the y fill the field, and "z!" is cut.
  StoreField(field, std::string(29, 'x') + "yz!");
  EXPECT_EQ(FieldText(field), std::string(29, 'x') + "y");
}

class CatalogueFileTest : public CatalogueTest {};

TEST_F(CatalogueFileTest, OpeningCreatesAMissingCatalogueEmptyAndCloseOnExec) {
  ASSERT_FALSE(std::filesystem::exists(Here(kCatalogueFileName)));
  OpenCatalogue(c, catalogue);
  EXPECT_TRUE(std::filesystem::exists(Here(kCatalogueFileName)));
  EXPECT_EQ(CatalogueLength(c, catalogue), 0);
  const int flags = fcntl(catalogue.file.fd, F_GETFD);
  EXPECT_NE(flags & FD_CLOEXEC, 0) << "a launched game must not inherit the catalogue";
}

// Records are numbered from 1. The file has 90 bytes, so record 2 (bytes 60 to 119) has its name
// but no command line, and record 7, from byte 360, lies wholly past the end. Both reads must
// succeed, with zeros for the missing bytes.
TEST_F(CatalogueFileTest, ARecordPastTheEndReadsAsZeroBytes) {
  const std::string halfRecord = "Half" + std::string(26, '-');
  WriteCatalogue(Record("Doom", "doom") + halfRecord);
  OpenCatalogue(c, catalogue);
  const GameEntry second = ReadRecord(c, catalogue, 2);
  EXPECT_EQ(FieldText(second.name), halfRecord);
  EXPECT_EQ(FieldText(second.commandLine), std::string(30, '\0'));
  const GameEntry seventh = ReadRecord(c, catalogue, 7);
  EXPECT_EQ(FieldText(seventh.name) + FieldText(seventh.commandLine), std::string(60, '\0'));
}

TEST_F(CatalogueFileTest, WritingARecordPastTheEndLengthensTheFile) {
  WriteCatalogue(Record("Doom", "doom"));
  OpenCatalogue(c, catalogue);
  GameEntry entry;
  StoreField(entry.name, "Quake");
  StoreField(entry.commandLine, "quake -fullscreen");
  // Record 2 begins at byte 60, exactly the old end, so the file grows from 60 to 120 bytes.
  WriteRecord(c, catalogue, 2, entry);
  EXPECT_EQ(CatalogueOnDisk(), Record("Doom", "doom") + Record("Quake", "quake -fullscreen"));
}

TEST_F(CatalogueFileTest, AFileThatCannotBeOpenedRaisesItsFileError) {
  // A directory cannot be opened for writing even by root, whereas access bits alone would not
  // stop root.
  std::filesystem::create_directory(Here(kCatalogueFileName));  // a directory in the file's place
  try {
    OpenCatalogue(c, catalogue);
    FAIL() << "no error raised";
  } catch (const BasicError& error) {
    EXPECT_EQ(error.number, kPathFileAccessError);
  }
  // The failed open must leave no descriptor number behind in the catalogue.
  EXPECT_EQ(catalogue.file.fd, -1);
}

TEST_F(CatalogueFileTest, TheRemovalReplacesTheFileAndKeepsItsAccessRights) {
  WriteCatalogue(NumberedRecords(3));
  // Set explicitly, so that the result does not depend on the umask and a replacement file with
  // default rights would show.
  ASSERT_EQ(chmod(Here(kCatalogueFileName).c_str(), 0640), 0);
  ShowMenu();
  RemoveGame(c, catalogue, 2);
  EXPECT_EQ(CatalogueOnDisk(), Record("Game 1", "run1") + Record("Game 3", "run3"));
  struct stat st {};
  ASSERT_EQ(stat(Here(kCatalogueFileName).c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits with set-user-ID, set-group-ID
  // and sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // The open catalogue is the new file, and nothing but the lock file is left beside it. The
  // lock file may be read and written only by those who may write the catalogue: here its owner.
  EXPECT_EQ(CatalogueLength(c, catalogue), 120);
  // The two entries are the catalogue and its lock file; a leftover working copy would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            2);
  // lstat does not follow a symbolic link, so a link in the lock file's place would fail the
  // regular file check.
  ASSERT_EQ(lstat(Here(kLockFileName).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The removed number counts from 1, and the kept names are compared in file order with their
// trailing blanks trimmed, so a record with a blank name appears as "".
struct KeepCase {
  const char* what;
  std::string bytes;
  int removed;
  std::vector<std::string> keptNames;
};

// CatalogueTest already derives from testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class RemovalKeepsTest : public CatalogueTest, public ::testing::WithParamInterface<KeepCase> {};

TEST_P(RemovalKeepsTest, ARemovalKeepsEveryRecordTheUserStillHas) {
  WriteCatalogue(GetParam().bytes);
  ShowMenu();
  RemoveGame(c, catalogue, GetParam().removed);
  EXPECT_EQ(NamesOnDisk(), GetParam().keptNames) << GetParam().what;
}

// A removal also drops records that are all zeros or all blanks: in the third case four records
// shrink to "B" alone. A blank name with a command line still counts as a game and stays.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, RemovalKeepsTest,
    ::testing::Values(
        KeepCase{"the chosen one goes, the others keep their order",
                 NumberedRecords(5),
                 3,
                 {"Game 1", "Game 2", "Game 4", "Game 5"}},
        KeepCase{"names starting with a blank or a control character stay",
                 Record(" Spaced", "a") + Record("\tTabbed", "b") + Record("Gone", "c") +
                     Record("", "only a path"),
                 3,
                 {" Spaced", "\tTabbed", ""}},
        KeepCase{"never listed and blank records go",
                 Record("A", "a") + std::string(60, '\0') + Record("", "") + Record("B", "b"),
                 1,
                 {"B"}},
        KeepCase{"a number past the last record removes nothing",
                 NumberedRecords(2),
                 9,
                 {"Game 1", "Game 2"}},
        KeepCase{"records after the twelfth stay",
                 NumberedRecords(14),
                 2,
                 {"Game 1", "Game 3", "Game 4", "Game 5", "Game 6", "Game 7", "Game 8", "Game 9",
                  "Game 10", "Game 11", "Game 12", "Game 13", "Game 14"}},
        KeepCase{"an empty catalogue stays empty", "", 1, {}}));

}  // namespace
}  // namespace catalogue_test

}  // namespace merry
