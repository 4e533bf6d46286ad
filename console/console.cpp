// The machine at program start.
#include "console/console.h"

namespace merry {

Console::Console() {
  ResetDisplay(display);
}

}  // namespace merry
