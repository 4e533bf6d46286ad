// What only the tests call of the catalogue: the launcher itself writes records only through its
// dialogs' changes. Built as merry_catalogue_test_only, which the installed program does not link.
#pragma once

#include "catalogue/catalogue.h"

namespace merry {

// WriteEntry with the error report.
void WriteRecord(Console& c, Catalogue& catalogue, int number, const GameEntry& entry);

}  // namespace merry
