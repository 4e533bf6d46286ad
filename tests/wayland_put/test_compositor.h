// A small Wayland compositor inside the test process, for one client on a socket pair: shared
// memory, a wl_compositor whose surface shows what its commits bring (only their damage is taken
// from the buffer, as a compositor that keeps its own copy does), buffers given back by a policy
// of the test's, frame callbacks answered when the test says a frame is wanted, and a record of
// every breach of the buffers' hand-over it can see.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace merry {

namespace test_compositor {

// When a committed buffer is given back (wl_buffer.release).
enum class ReleasePolicy {
  kAtOnce,           // once its pixels are copied, within the commit
  kAtNextCommit,     // when the next buffer is committed (a renderer that reads it while shown)
  kAfterTwoCommits,  // when two more buffers are committed
  kWhenTold,         // only by ReleaseOldest
};

const char* PolicyName(ReleasePolicy policy);

// What the one surface shows and what the compositor saw its client do.
struct Record {
  int width = 0, height = 0;
  std::vector<uint32_t> shown;  // XRGB, width x height; kNeverDamaged where no damage came yet
  // The whole of the buffer last committed: what a compositor that reads all of it (to scan it
  // out, or to draw again what was over it) shows.
  std::vector<uint32_t> committed;
  int commits = 0;                  // commits with a buffer attached
  int wholeDamage = 0;              // of them, those whose damage covered the whole buffer
  int damageInSurfaceUnits = 0;     // wl_surface.damage requests (the old kind)
  int held = 0;                     // buffers committed and not given back
  std::vector<std::string> faults;  // breaches: a buffer written while held, a held one committed
};

// What `shown` holds where the client never damaged its buffer since the buffer's size came.
constexpr uint32_t kNeverDamaged = 0xFE01FEu;

struct Compositor;  // test_compositor.cpp

// Starts the compositor, its wl_compositor of `version` (damage in buffer pixels from 4 on), with
// its client's end of the socket pair in `clientFd` (for wl_display_connect_to_fd, which takes it
// over). Null when it cannot.
Compositor* StartCompositor(ReleasePolicy policy, int version, int& clientFd);
void StopCompositor(Compositor* c);
const Record& RecordOf(const Compositor& c);

// Handles what the client sent and sends what is due; never waits.
void PumpCompositor(Compositor& c);
// Serves the client on another thread while `work` runs on this one (for a client's blocking
// round trip); the compositor is this thread's again when it returns.
void ServeWhile(Compositor& c, const std::function<void()>& work);
// Answers the frame callbacks of the commits so far: the compositor wants a frame. How many.
int WantFrame(Compositor& c);
// Gives back the buffer held longest; false when none is held.
bool ReleaseOldest(Compositor& c);

}  // namespace test_compositor

}  // namespace merry
