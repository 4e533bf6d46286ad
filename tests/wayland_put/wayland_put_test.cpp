// The Wayland put against a compositor of the test's own (test_compositor.h): over the launcher's
// real frames, drawn as the window surface path draws them, what the compositor shows is at every
// frame what the same frame drawn whole on a plain SDL surface shows, whichever way the compositor
// gives its buffers back; across new sizes, a window hidden and shown, and a compositor that holds
// every buffer. Meanwhile the compositor sees no buffer written while it holds it, and the put
// waits for each frame callback and says it is ready once, when the callback comes.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "console/frame.h"
#include "platform/sdl/present/presenter.h"
#include "platform/sdl/present/put_rectangles.h"
#include "platform/sdl/present/wayland_put.h"
#include "tests/support/headless_frames.h"
#include "tests/support/test_folder.h"
#include "tests/wayland_put/test_compositor.h"

namespace merry {

namespace {

using test_compositor::Compositor;
using test_compositor::Record;
using test_compositor::RecordOf;
using test_compositor::ReleasePolicy;
using test_support::FramesOf;

void CountReadyCall(void* context) {
  ++*static_cast<int*>(context);
}

// The client's side: the connection, the surface, the put on them, and the window surface path's
// drawing state, with a plain SDL surface the same frames are drawn on whole.
struct Session {
  Compositor* compositor = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* surfaces = nullptr;
  wl_shm* shm = nullptr;  // the test's own, for buffers made by hand
  wl_surface* surface = nullptr;
  WaylandPut* put = nullptr;
  int readyCalls = 0;
  SurfacePresenter drawing;
  bool owed = false;  // a put found every buffer held: the whole window goes next
  SurfacePresenter plainDrawing;
  SDL_Surface* plain = nullptr;
};

void GlobalAnnounced(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
  auto& s = *static_cast<Session*>(data);
  if (std::string(interface) == wl_compositor_interface.name) {
    s.surfaces = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, std::min(version, 4u)));
  } else if (std::string(interface) == wl_shm_interface.name) {
    s.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  }
}

void GlobalGone(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {GlobalAnnounced, GlobalGone};

// Sends what the client has, reads and dispatches what has come; never waits.
void PumpClient(wl_display* display) {
  wl_display_flush(display);
  while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
  pollfd readable = {wl_display_get_fd(display), POLLIN, 0};
  if (poll(&readable, 1, 0) > 0) {
    wl_display_read_events(display);
  } else {
    wl_display_cancel_read(display);
  }
  wl_display_dispatch_pending(display);
}

void SyncDone(void* data, wl_callback* callback, uint32_t /*serial*/) {
  *static_cast<bool*>(data) = true;
  wl_callback_destroy(callback);
}

const wl_callback_listener kSyncListener = {SyncDone};

// A round trip by hand on this one thread: the compositor has handled every request sent so far
// and the client every event it sent back.
void Settle(Session& s) {
  bool done = false;
  wl_callback_add_listener(wl_display_sync(s.display), &kSyncListener, &done);
  for (int round = 0; round < 50 && !done; ++round) {
    PumpClient(s.display);
    PumpCompositor(*s.compositor);
  }
  PumpClient(s.display);
  ASSERT_TRUE(done) << "no answer from the compositor";
  ASSERT_EQ(wl_display_get_error(s.display), 0) << "the connection broke";
}

// How the compositor gives buffers back, and the version of its wl_compositor.
struct Compositing {
  ReleasePolicy policy;
  int version = 4;
};

void Connect(Session& s, Compositing compositing) {
  int fd = -1;
  s.compositor = test_compositor::StartCompositor(compositing.policy, compositing.version, fd);
  ASSERT_NE(s.compositor, nullptr);
  s.display = wl_display_connect_to_fd(fd);
  ASSERT_NE(s.display, nullptr);
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &kRegistryListener, &s);
  Settle(s);
  ASSERT_NE(s.surfaces, nullptr);
  s.surface = wl_compositor_create_surface(s.surfaces);
}

void Open(Session& s, Compositing compositing) {
  Connect(s, compositing);
  if (::testing::Test::HasFatalFailure()) return;
  // The put finds the compositor's shared memory by a round trip of its own, which blocks.
  test_compositor::ServeWhile(*s.compositor, [&s] {
    s.put = OpenWaylandPutOn(s.display, s.surface, CountReadyCall, &s.readyCalls);
  });
  ASSERT_NE(s.put, nullptr);
  Settle(s);
}

void Close(Session& s) {
  CloseWaylandPut(s.put);
  if (s.surface != nullptr) wl_surface_destroy(s.surface);
  if (s.surfaces != nullptr) wl_compositor_destroy(s.surfaces);
  if (s.shm != nullptr) wl_shm_destroy(s.shm);
  if (s.registry != nullptr) wl_registry_destroy(s.registry);
  if (s.display != nullptr) wl_display_disconnect(s.display);
  test_compositor::StopCompositor(s.compositor);
  if (s.plain != nullptr) SDL_FreeSurface(s.plain);
}

// Draws the frame as the window surface path does on a window of width x height and puts it,
// then draws it whole on the plain surface; whether the put went.
bool Present(Session& s, const Frame& frame, int width, int height, bool everything) {
  everything = everything || s.owed;
  bool fresh = false;
  SDL_Surface* surface = WaylandPutSurface(*s.put, width, height, fresh);
  if (surface == nullptr) {
    // Every buffer held: nothing to draw on, and the whole window is owed.
    s.owed = !PutOnWaylandSurface(*s.put, {}, true);
    return false;
  }
  EXPECT_TRUE(DrawOnSurface(s.drawing, surface, frame, everything || fresh));
  RectanglesToPut(s.drawing.bands, s.drawing.puts);
  const bool went = PutOnWaylandSurface(*s.put, s.drawing.puts, s.drawing.everything);
  s.owed = !went;
  if (s.plain == nullptr || s.plain->w != width || s.plain->h != height) {
    if (s.plain != nullptr) SDL_FreeSurface(s.plain);
    s.plain = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  }
  EXPECT_TRUE(DrawOnSurface(s.plainDrawing, s.plain, frame, true));
  Settle(s);
  return went;
}

// Where `picture` (of the compositor's size) differs from the plain surface; empty when nowhere.
std::string Difference(const Session& s, const std::vector<uint32_t>& picture) {
  const Record& r = RecordOf(*s.compositor);
  if (r.width != s.plain->w || r.height != s.plain->h || picture.size() != r.shown.size()) {
    return "shows " + std::to_string(r.width) + "x" + std::to_string(r.height);
  }
  for (int y = 0; y < r.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(
        static_cast<const uint8_t*>(s.plain->pixels) + static_cast<ptrdiff_t>(y) * s.plain->pitch);
    for (int x = 0; x < r.width; ++x) {
      const uint32_t shown =
          picture[static_cast<size_t>(y) * static_cast<size_t>(r.width) + static_cast<size_t>(x)] &
          0xFFFFFFu;
      const uint32_t drawn = row[x] & 0xFFFFFFu;
      if (shown == drawn) continue;
      return std::to_string(x) + "," + std::to_string(y) + ": " +
             (shown == test_compositor::kNeverDamaged ? std::string("never damaged")
                                                      : std::to_string(shown)) +
             " against " + std::to_string(drawn);
    }
  }
  return "";
}

// Where the compositor's picture, or the whole buffer it was last given, differs from the plain
// surface: the one misses damage, the other rectangles the buffer missed since it was filled.
std::string Difference(const Session& s) {
  const std::string shown = Difference(s, RecordOf(*s.compositor).shown);
  if (!shown.empty()) return "shown at " + shown;
  const std::string buffer = Difference(s, RecordOf(*s.compositor).committed);
  if (!buffer.empty()) return "in the buffer at " + buffer;
  return "";
}

std::string Faults(const Session& s) {
  std::string all;
  for (const std::string& fault : RecordOf(*s.compositor).faults) all += fault + "\n";
  return all;
}

// One frame of the window's loop: asked whether it may go, drawn, put and shown; then it may not
// go again until the compositor wants a frame, and is told once when it does.
void PacedFrame(Session& s, const Frame& frame, int width, int height, bool everything,
                const std::string& where) {
  ASSERT_TRUE(WaylandPutReady(*s.put, false)) << where;
  const int commits = RecordOf(*s.compositor).commits;
  const int calls = s.readyCalls;
  ASSERT_TRUE(Present(s, frame, width, height, everything)) << where;
  ASSERT_EQ(Difference(s), "") << where;
  ASSERT_EQ(Faults(s), "") << where;
  if (RecordOf(*s.compositor).commits == commits) return;  // the same picture: nothing put
  EXPECT_FALSE(WaylandPutReady(*s.put, false)) << "before the frame callback, " << where;
  EXPECT_FALSE(WaylandPutReady(*s.put, false)) << "asked again, " << where;
  Settle(s);
  EXPECT_EQ(s.readyCalls, calls) << "told before the frame callback, " << where;
  EXPECT_EQ(test_compositor::WantFrame(*s.compositor), 1) << where;
  Settle(s);
  EXPECT_EQ(s.readyCalls, calls + 1) << "told once the frame callback came, " << where;
  EXPECT_EQ(test_compositor::WantFrame(*s.compositor), 0) << where;
  Settle(s);
  EXPECT_EQ(s.readyCalls, calls + 1) << "told again with no callback, " << where;
}

// The launcher's frames: the menu (its border and words turn), the background that changes the
// most of the window, and dialogs.
std::vector<std::vector<Frame>> LauncherRuns() {
  return {
      FramesOf({"", "", 2.5}),
      FramesOf({"10", "", 2.5}),
      FramesOf({"", "<wait:0.3>AMy game<wait:0.3><Esc><wait:0.3>T1<Esc><wait:0.3>A<wait:0.5><Esc>",
                3.0}),
  };
}

struct Size {
  int width, height;
};

// Window sizes in turn: each new one makes fresh pixels and buffers.
constexpr Size kSizes[] = {{640, 480}, {613, 461}, {321, 479}, {640, 200}};

void ShowsEveryFrame(Compositing compositing) {
  const std::vector<std::vector<Frame>> runs = LauncherRuns();
  Session s;
  ASSERT_NO_FATAL_FAILURE(Open(s, compositing));
  size_t frames = 0;
  for (size_t round = 0; round < std::size(kSizes) && !::testing::Test::HasFatalFailure();
       ++round) {
    const Size size = kSizes[round];
    const std::vector<Frame>& run = runs[round % runs.size()];
    ASSERT_GT(run.size(), 10u);
    for (size_t i = 0; i < run.size() && !::testing::Test::HasFatalFailure(); ++i) {
      PacedFrame(s, run[i], size.width, size.height, false,
                 "round " + std::to_string(round) + ", frame " + std::to_string(i));
    }
    frames += run.size();
  }
  const Record& r = RecordOf(*s.compositor);
  EXPECT_GT(frames, 200u);
  EXPECT_GT(r.commits, static_cast<int>(frames / 2));
  if (compositing.version >= 4) {
    EXPECT_LT(r.wholeDamage, r.commits / 4) << "most puts are damaged in part";
    EXPECT_EQ(r.damageInSurfaceUnits, 0) << "damage in buffer pixels";
  } else {
    // Damage in the surface's units, which the window's scale sets: all of it.
    EXPECT_EQ(r.wholeDamage, r.commits);
    EXPECT_EQ(r.damageInSurfaceUnits, r.commits);
  }
  Close(s);
}

// Hidden, the window's compositor wants no frame: a callback stays unanswered. Shown again, the
// window is drawn at once, whole and then as its pixels change, without waiting for it.
void HiddenAndShown(Compositing compositing) {
  const std::vector<Frame> run = FramesOf({"", "", 1.0});
  ASSERT_GT(run.size(), 30u);
  Session s;
  ASSERT_NO_FATAL_FAILURE(Open(s, compositing));
  size_t i = 0;
  for (int round = 0; round < 3 && !::testing::Test::HasFatalFailure(); ++round) {
    const std::string where = "round " + std::to_string(round);
    for (int k = 0; k < 5; ++k, ++i) PacedFrame(s, run[i], 640, 480, false, where);
    ASSERT_TRUE(WaylandPutReady(*s.put, false)) << where;
    ASSERT_TRUE(Present(s, run[i++], 640, 480, false)) << where;
    const int calls = s.readyCalls;
    EXPECT_FALSE(WaylandPutReady(*s.put, false)) << "hidden, " << where;
    for (int k = 0; k < 4; ++k, ++i) {
      ASSERT_TRUE(WaylandPutReady(*s.put, true)) << "shown, " << where;
      ASSERT_TRUE(Present(s, run[i], 640, 480, k == 0)) << where;
      ASSERT_EQ(Difference(s), "") << "shown, " << where << ", put " << k;
    }
    EXPECT_EQ(s.readyCalls, calls) << where;
    // Every callback asked for is answered, those the put gave up on too: one ready call.
    EXPECT_GE(test_compositor::WantFrame(*s.compositor), 2) << where;
    Settle(s);
    EXPECT_EQ(s.readyCalls, calls + 1) << where;
    ASSERT_EQ(Faults(s), "") << where;
  }
  Close(s);
}

// A compositor that gives buffers back only when it has done with them, late: while it holds all
// three nothing can go, not even a window that has to be drawn at once; the first given back lets
// the whole window go, and the put is told so once.
void EveryBufferHeld() {
  const std::vector<Frame> run = FramesOf({"", "", 2.5});
  ASSERT_GT(run.size(), 40u);
  Session s;
  ASSERT_NO_FATAL_FAILURE(Open(s, {ReleasePolicy::kWhenTold}));
  const Record& r = RecordOf(*s.compositor);
  size_t i = 0;
  for (int k = 0; k < 2; ++k)
    PacedFrame(s, run[i++], 640, 480, false, "buffer " + std::to_string(k));
  // The last buffer goes; the frame callback comes, but with it no buffer: no call.
  const int calls = s.readyCalls;
  ASSERT_TRUE(WaylandPutReady(*s.put, false));
  ASSERT_TRUE(Present(s, run[i++], 640, 480, false));
  ASSERT_EQ(r.held, 3);
  EXPECT_FALSE(WaylandPutReady(*s.put, false));
  EXPECT_EQ(test_compositor::WantFrame(*s.compositor), 1);
  Settle(s);
  EXPECT_EQ(s.readyCalls, calls);
  EXPECT_FALSE(WaylandPutReady(*s.put, false));
  EXPECT_FALSE(WaylandPutReady(*s.put, true)) << "every buffer held";
  // Asked to present all the same, as on the window's events: nothing to draw on, nothing goes.
  const int commits = r.commits;
  for (int k = 0; k < 5; ++k) EXPECT_FALSE(Present(s, run[i++], 640, 480, false)) << k;
  EXPECT_EQ(r.commits, commits);
  EXPECT_EQ(s.readyCalls, calls);
  ASSERT_TRUE(test_compositor::ReleaseOldest(*s.compositor));
  Settle(s);
  EXPECT_EQ(s.readyCalls, calls + 1) << "told once a buffer came back";
  ASSERT_TRUE(WaylandPutReady(*s.put, false));
  const int whole = r.wholeDamage;
  ASSERT_TRUE(Present(s, run[i++], 640, 480, false));
  EXPECT_EQ(r.wholeDamage, whole + 1) << "the whole window goes";
  ASSERT_EQ(Difference(s), "");
  // From now on a buffer comes back only once the frame after it went and the next is wanted:
  // each is three frames behind when it is filled again.
  bool put = true;
  for (; i < run.size() && !::testing::Test::HasFatalFailure(); ++i) {
    const std::string where = "frame " + std::to_string(i);
    const int before = s.readyCalls;
    if (put) {
      EXPECT_FALSE(WaylandPutReady(*s.put, false)) << where;
      EXPECT_EQ(test_compositor::WantFrame(*s.compositor), 1) << where;
      Settle(s);
      if (r.held == 3) {
        EXPECT_EQ(s.readyCalls, before) << "every buffer held, " << where;
        test_compositor::ReleaseOldest(*s.compositor);
        Settle(s);
      }
      EXPECT_EQ(s.readyCalls, before + 1) << where;
    }
    const int committed = r.commits;
    ASSERT_TRUE(WaylandPutReady(*s.put, false)) << where;
    ASSERT_TRUE(Present(s, run[i], 640, 480, false)) << where;
    ASSERT_EQ(Difference(s), "") << where;
    ASSERT_EQ(Faults(s), "") << where;
    put = r.commits != committed;
  }
  EXPECT_GT(r.commits, static_cast<int>(run.size() / 2));
  test_compositor::WantFrame(*s.compositor);
  Settle(s);
  // A buffer given back when nothing waits for one: no call.
  const int before = s.readyCalls;
  while (test_compositor::ReleaseOldest(*s.compositor)) Settle(s);
  EXPECT_EQ(s.readyCalls, before);
  Close(s);
}

// No descriptor left for a new buffer's shared memory (a new size needs new buffers): nothing goes,
// one line says why however often it is tried, and once descriptors are free again the whole
// window goes as drawn.
void NoDescriptorLeft() {
  const std::vector<Frame> run = FramesOf({"", "", 0.5});
  ASSERT_GT(run.size(), 6u);
  Session s;
  ASSERT_NO_FATAL_FAILURE(Open(s, {ReleasePolicy::kAtOnce}));
  ASSERT_TRUE(Present(s, run[0], 640, 480, true));
  ASSERT_EQ(Difference(s), "");
  // A child of the test's own (CheckInFolder): its limit is lowered so that taking every
  // descriptor is quick wherever the limit is high.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  ::testing::internal::CaptureStderr();
  const int spare = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(spare, 0);
  std::vector<int> taken{spare};
  for (int fd = dup(spare); fd >= 0; fd = dup(spare)) taken.push_back(fd);
  for (size_t k = 1; k < 4; ++k) EXPECT_FALSE(Present(s, run[k], 800, 600, false)) << k;
  for (const int fd : taken) close(fd);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said,
            "merry20: the window's pixels cannot be handed to the compositor: no shared memory "
            "for the window's pixels: Too many open files\n");
  for (size_t k = 4; k < 7; ++k) {
    ASSERT_TRUE(Present(s, run[k], 800, 600, false)) << k;
    ASSERT_EQ(Difference(s), "") << k;
  }
  ASSERT_EQ(Faults(s), "");
  Close(s);
}

class WaylandPutTest : public ::testing::Test {
 protected:
  test_support::TempDirectory folder{"wayland-put"};
};

TEST_F(WaylandPutTest, EveryBufferHeldPutsNothingThenTheWholeWindowOnceOneComesBack) {
  test_support::CheckInFolder(folder.path(), EveryBufferHeld);
}

TEST_F(WaylandPutTest, NoDescriptorForANewBufferSaysSoOnceAndTheWindowGoesWholeOnceThereIs) {
  test_support::CheckInFolder(folder.path(), NoDescriptorLeft);
}

class WaylandPutPolicyTest : public WaylandPutTest,
                             public ::testing::WithParamInterface<Compositing> {};

TEST_P(WaylandPutPolicyTest, TheCompositorShowsEveryFrameAsDrawnOnAPlainSurface) {
  const Compositing compositing = GetParam();
  test_support::CheckInFolder(folder.path(), [compositing] { ShowsEveryFrame(compositing); });
}

TEST_P(WaylandPutPolicyTest, AWindowShownAgainIsPutAtOnceWhileItsFrameCallbackIsOutstanding) {
  const Compositing compositing = GetParam();
  test_support::CheckInFolder(folder.path(), [compositing] { HiddenAndShown(compositing); });
}

INSTANTIATE_TEST_SUITE_P(ReleasePolicies, WaylandPutPolicyTest,
                         ::testing::Values(Compositing{ReleasePolicy::kAtOnce},
                                           Compositing{ReleasePolicy::kAtNextCommit},
                                           Compositing{ReleasePolicy::kAfterTwoCommits},
                                           Compositing{ReleasePolicy::kAtNextCommit, 3}),
                         [](const ::testing::TestParamInfo<Compositing>& param) {
                           return std::string(test_compositor::PolicyName(param.param.policy)) +
                                  (param.param.version >= 4
                                       ? ""
                                       : "Version" + std::to_string(param.param.version));
                         });

// A buffer made by hand, of a client that may break the rules.
struct HandBuffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  size_t bytes = 0;
};

constexpr int kHandSide = 8;

HandBuffer MakeHandBuffer(Session& s) {
  HandBuffer b;
  b.bytes = size_t{kHandSide} * kHandSide * 4;
  const int fd = memfd_create("wayland-put-test", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(b.bytes)) != 0) {
    ADD_FAILURE() << "no shared memory";
    return b;
  }
  b.pixels =
      static_cast<uint32_t*>(mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, static_cast<int32_t>(b.bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, kHandSide, kHandSide, kHandSide * 4,
                                       WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

void CommitHand(Session& s, const HandBuffer& b) {
  wl_surface_attach(s.surface, b.buffer, 0, 0);
  wl_surface_damage_buffer(s.surface, 0, 0, kHandSide, kHandSide);
  wl_surface_commit(s.surface);
  Settle(s);
}

// What a client does with buffers A and B, and the fault the compositor is to see in it (none:
// empty).
struct HandOver {
  const char* name;
  ReleasePolicy policy;
  void (*client)(Session& s, HandBuffer& a, HandBuffer& b);
  const char* fault;
};

const HandOver kHandOvers[] = {
    {"WrittenWhileHeldThenAnotherCommitted", ReleasePolicy::kAtNextCommit,
     [](Session& s, HandBuffer& a, HandBuffer& b) {
       CommitHand(s, a);
       a.pixels[3] = 0x123456;
       CommitHand(s, b);
     },
     "the pixels of a buffer held since commit 1 changed before a later commit"},
    {"WrittenWhileHeldThenReleased", ReleasePolicy::kWhenTold,
     [](Session& s, HandBuffer& a, HandBuffer& /*b*/) {
       CommitHand(s, a);
       a.pixels[kHandSide * kHandSide - 1] = 1;
       test_compositor::ReleaseOldest(*s.compositor);
     },
     "the pixels of a buffer held since commit 1 changed before its release"},
    {"CommittedAgainWhileHeld", ReleasePolicy::kAfterTwoCommits,
     [](Session& s, HandBuffer& a, HandBuffer& b) {
       CommitHand(s, a);
       CommitHand(s, b);
       CommitHand(s, a);
     },
     "a buffer committed again while held since commit 1"},
    {"WrittenOnlyOnceGivenBack", ReleasePolicy::kAtNextCommit,
     [](Session& s, HandBuffer& a, HandBuffer& b) {
       CommitHand(s, a);
       CommitHand(s, b);
       a.pixels[0] = 7;
       CommitHand(s, a);
       b.pixels[0] = 9;
       CommitHand(s, b);
     },
     ""},
};

class CompositorChecksTest : public ::testing::TestWithParam<HandOver> {};

// The compositor's own record of the hand-over, on which the put's tests rest.
TEST_P(CompositorChecksTest, TheCompositorSeesABufferWrittenOrCommittedWhileItHoldsIt) {
  const HandOver& h = GetParam();
  Session s;
  ASSERT_NO_FATAL_FAILURE(Connect(s, {h.policy}));
  ASSERT_NE(s.shm, nullptr);
  HandBuffer a = MakeHandBuffer(s), b = MakeHandBuffer(s);
  ASSERT_NE(a.buffer, nullptr);
  h.client(s, a, b);
  const std::string faults = Faults(s);
  if (*h.fault == '\0') {
    EXPECT_EQ(faults, "");
  } else {
    EXPECT_NE(faults.find(h.fault), std::string::npos) << faults;
  }
  for (HandBuffer* hand : {&a, &b}) {
    wl_buffer_destroy(hand->buffer);
    munmap(hand->pixels, hand->bytes);
  }
  Close(s);
}

INSTANTIATE_TEST_SUITE_P(HandOvers, CompositorChecksTest, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<HandOver>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace

}  // namespace merry
