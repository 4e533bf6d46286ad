// `--add` at its limits: the twelfth game taken and the thirteenth refused, and names and command
// lines of exactly 30 characters taken where 31 are refused, each refusal leaving the file as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../catalogue/catalogue_fixture.h"
#include "cli/catalogue_commands.h"
#include "cli/command_line.h"

namespace merry::add_option_bounds_test {
namespace {

using catalogue_test::CatalogueOnDisk;
using catalogue_test::NumberedRecords;
using catalogue_test::Record;
using catalogue_test::WriteCatalogue;
using test_support::ChildRun;
using test_support::RunInFolder;
using test_support::TempDirectory;

struct AddCase {
  int records;  // games in the catalogue before
  std::string name, commandLine;
  int status;
  std::string errors;  // standard error, whole
};

TEST(AddOptionBounds, TakesTheTwelfthGameAndThirtyCharactersAndRefusesOneMore) {
  const std::string thirty(30, 'n'), thirtyOne(31, 'n');
  const std::vector<AddCase> cases = {
      {11, "Game 12", "run12", 0, ""},
      {12, "Game 13", "run13", 1, "merry20: the catalogue is full (12 games); nothing was added\n"},
      {1, thirty, thirty, 0, ""},
      {1, thirtyOne, "x", 1, "merry20: the name is longer than 30 characters; nothing was added\n"},
      {1, "x", thirtyOne, 1,
       "merry20: the command line is longer than 30 characters (a longer command goes into a "
       "script, and the catalogue names the script); nothing was added\n"},
  };
  for (const AddCase& k : cases) {
    const std::string label =
        std::to_string(k.records) + " games, --add '" + k.name + "' '" + k.commandLine + "'";
    const TempDirectory dir("merry-add");
    const std::string before = NumberedRecords(k.records);
    WriteCatalogue(dir.path(), before);
    // In a child: the command blocks the quit signals of the process it runs in.
    const ChildRun run = RunInFolder(dir.path(), [&] {
      return RunCatalogueCommand(ParseCommandLine({"--add", k.name, k.commandLine})).value_or(-1);
    });
    EXPECT_EQ(run.status, k.status) << label;
    EXPECT_EQ(run.errors, k.errors) << label;
    const std::string after = k.status == 0 ? before + Record(k.name, k.commandLine) : before;
    EXPECT_EQ(CatalogueOnDisk(dir.path()), after) << label;
  }
}

}  // namespace
}  // namespace merry::add_option_bounds_test
