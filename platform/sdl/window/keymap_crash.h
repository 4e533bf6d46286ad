// SDL 2.26's Wayland keyboard (and, as far as is known, any SDL 2 before 2.30.1) can crash the
// launcher (SIGSEGV in libxkbcommon, under SDL_WaitEvent) when keys come from keyboards with
// keymaps of their own: a new virtual keyboard per key (wtype), on-screen keyboards, layout
// switches. Nothing the launcher does with its events avoids it: the keymap is taken and used
// inside SDL's own dispatch of the Wayland events. The launcher says so once when it runs on such
// an SDL's Wayland driver; X11 and XWayland are not affected.
#pragma once

#include <SDL.h>

namespace merry {

// True when the SDL of `version`, running the video driver named `driver` (SDL's name, or
// nullptr), has that fault.
bool KeymapCrashPossible(const SDL_version& version, const char* driver);

// One line on standard error when the SDL that runs, on the video driver it has chosen, has the
// fault; nothing otherwise. Call once SDL's video has started.
void WarnOfKeymapCrash();

}  // namespace merry
