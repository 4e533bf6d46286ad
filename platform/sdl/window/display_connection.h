// The connection to the display: SDL's video started on a display someone can see, and the end of
// the program when that display goes away.
#pragma once

namespace merry {

// Starts SDL's video and events. Without a display it says on standard error which display it
// tried (or that none is set) and gives false.
bool StartVideo();
// What the loss of the display does before the program ends, on the thread that noticed it:
// the running game is ended (the console's, which cannot be named beside Xlib here). Set
// before StartVideo.
void DoBeforeEndingOnDisplayLoss(void (*work)());

}  // namespace merry
