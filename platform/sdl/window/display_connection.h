// The connection to the display: SDL's video started on a display someone can see, and the end of
// the program when that display goes away, once a launched game that runs then is ended (it
// would go on unseen, with nobody to end it).
#pragma once

namespace merry {

// Starts SDL's video and events, the window's class named (window_class.h). Without a display it
// says on standard error which display it tried (or that none is set) and gives false; on the
// Wayland driver of an SDL with the keymap fault it says so (keymap_crash.h).
bool StartVideo();

}  // namespace merry
