// The machine at program start.
#include "console/console.h"

Console::Console() {
  ResetDisplay(display);
}
