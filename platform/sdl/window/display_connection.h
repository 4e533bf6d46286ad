// The connection to the display: SDL's video started on a display someone can see, and the end of
// the program when that display goes away, once a launched game that runs then is ended (it
// would go on unseen, with nobody to end it).
#pragma once

namespace merry {

// Starts SDL's video and events. Without a display it says on standard error which display it
// tried (or that none is set) and gives false.
bool StartVideo();

}  // namespace merry
