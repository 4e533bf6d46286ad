// The libraries SDL probes with print their own errors on standard error: ALSA a screenful when
// there is no sound card, Wayland a line when its runtime folder is not set. The launcher says
// itself, in one line, what it could not open; these keep the libraries quiet while it probes.
#pragma once

namespace merry {

// While hushed, ALSA's error messages are dropped; afterwards ALSA prints them again. Changes
// nothing of which device is opened. Does nothing when SDL has not loaded ALSA.
void HushSoundLibraryMessages(bool hushed);

// While hushed, the Wayland client library's messages are dropped; afterwards they go to standard
// error as before. Changes nothing of which display driver SDL takes.
void HushDisplayLibraryMessages(bool hushed);

}  // namespace merry
