// A record written in place, with the error report.
#include "catalogue/catalogue_test_only.h"

namespace merry {

void WriteRecord(Console& c, Catalogue& catalogue, int number, const GameEntry& entry) {
  const CatalogueError error = WriteEntry(catalogue.file, number, entry);
  if (error.failed()) RaiseCatalogueError(c, error);
}

}  // namespace merry
