// The add dialog at its limits: a field of exactly 30 characters and one of 31 in each of its two
// fields, and the twelfth game taken where the thirteenth is refused.
#include <string>
#include <vector>

#include "catalogue_fixture.h"

namespace merry::add_game_bounds_test {
namespace {

using catalogue_test::CatalogueTest;
using catalogue_test::NumberedRecords;
using catalogue_test::Record;

// `length` characters, each different from its neighbours, so that a cut shows where it fell.
std::string Typed(char first, size_t length) {
  std::string text;
  for (size_t n = 0; n < length; ++n) text += static_cast<char>(first + static_cast<char>(n % 26));
  return text;
}

class AddGameBoundsTest : public CatalogueTest {
 protected:
  void Open(int records) {
    WriteCatalogue(NumberedRecords(records));
    ShowMenu();
  }
  // Runs the dialog until its keys run out: false when it ended by itself.
  bool AddUntilKeysRunOut() {
    return RunUntilKeysRunOut([&] { AddGameDialog(c, catalogue); });
  }
};

// What fits is what the field shows between its brackets and what the record stores; the 31st
// character is refused with a beep and never shown over the closing bracket.
TEST_F(AddGameBoundsTest, EachFieldTakesThirtyCharactersAndRefusesTheThirtyFirst) {
  struct Case {
    size_t nameLength, commandLength;
    int beeps;
  };
  for (const Case k : {Case{30, 30, 0}, Case{31, 5, 1}, Case{5, 31, 1}}) {
    const std::string name = Typed('A', k.nameLength), command = Typed('a', k.commandLength);
    const std::string shownName = name.substr(0, 30), shownCommand = command.substr(0, 30);
    const std::string label =
        "name " + std::to_string(k.nameLength) + ", command " + std::to_string(k.commandLength);
    Open(1);
    const int beepsBefore = Beeps();
    Type(std::string(name).append("<Enter>").append(command).append("<Enter>"));
    std::string nameField, commandField;
    int beepsTyping = -1;
    LookAfterLastKey(0.05, [&] {
      nameField = Text(7, 25, 32);
      commandField = Text(11, 25, 32);
      beepsTyping = Beeps() - beepsBefore;
    });
    Type("y<Enter>");
    EXPECT_FALSE(AddUntilKeysRunOut()) << label;
    EXPECT_EQ(nameField, "[" + shownName + std::string(30 - shownName.size(), ' ') + "]") << label;
    EXPECT_EQ(commandField, "[" + shownCommand + std::string(30 - shownCommand.size(), ' ') + "]")
        << label;
    EXPECT_EQ(beepsTyping, k.beeps) << label;
    EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(1) + Record(shownName, shownCommand)) << label;
    CloseCatalogue(catalogue);
  }
}

// Eleven games leave room for one: the twelfth is stored at once, with no box waiting for a key,
// and the thirteenth, counted afresh, gets the full box and stores nothing.
TEST_F(AddGameBoundsTest, TheTwelfthGameIsAddedAndTheThirteenthShowsTheFullBox) {
  Open(11);
  Type("Game 12<Enter>run12<Enter>y<Enter>");
  ASSERT_FALSE(AddUntilKeysRunOut()) << "the twelfth game waited on a full box";
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(12));
  EXPECT_EQ(catalogue.gameCount, 12);

  ShowMenu();  // as the menu lists the games again
  Type("Game 13<Enter>run13<Enter>y<Enter>");
  std::string box;
  LookAfterLastKey(0.5, [&] { box = Text(9, 24, 33); });
  Type("<wait:1><Esc>");
  EXPECT_FALSE(AddUntilKeysRunOut()) << "any key closes the full box";
  EXPECT_EQ(box, "Sorry! All Spaces Have Been Used!");
  EXPECT_EQ(CatalogueOnDisk(), NumberedRecords(12));
  EXPECT_EQ(catalogue.gameCount, 12);
}

}  // namespace
}  // namespace merry::add_game_bounds_test
