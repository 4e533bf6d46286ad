// The test's compositor on libwayland-server: one client, one surface shown. A buffer committed
// is held until the release policy gives it back; its pixels are kept at the commit and compared
// with the buffer's at every later commit and at its release, so a client that writes into a
// buffer the compositor may still read is caught even when the picture happens to come out right.
#include "tests/wayland_put/test_compositor.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-server.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <thread>
#include <unordered_map>

namespace merry {

namespace test_compositor {

namespace {

// A buffer the client attached once, watched until it is destroyed.
struct Buffer {
  wl_listener destroyed;  // first: the listener's address is the buffer's
  Compositor* compositor = nullptr;
  wl_resource* resource = nullptr;
  bool held = false;
  int heldSince = 0;                // the commit that handed it over
  std::vector<uint32_t> committed;  // its pixels at that commit
};
// BufferDestroyed casts the listener's address straight to a Buffer, so a member placed before it
// must fail the build.
static_assert(offsetof(Buffer, destroyed) == 0);

struct Rectangle {
  int32_t x, y, w, h;
};

// Pending state gathered between commits. CreateSurface allocates it as the resource's user data
// and SurfaceGone deletes it.
struct Surface {
  Compositor* compositor = nullptr;
  wl_resource* attached = nullptr;  // pending, null when none or detached
  bool attachPending = false;
  std::vector<Rectangle> damage;               // pending, in buffer pixels
  std::vector<wl_resource*> pendingCallbacks;  // asked for since the last commit
};

}  // namespace

struct Compositor {
  ReleasePolicy policy = ReleasePolicy::kAtOnce;
  wl_display* display = nullptr;
  wl_event_loop* loop = nullptr;
  wl_client* client = nullptr;
  Surface* shownSurface = nullptr;
  // Owns the Buffers. heldOrder and libwayland's listener lists hold plain pointers to them, so
  // BufferDestroyed drops both before it erases an entry.
  std::unordered_map<wl_resource*, std::unique_ptr<Buffer>> buffers;
  // A buffer is in here once exactly while its held flag is set. The flag, this queue and
  // record.held have to change together.
  std::deque<Buffer*> heldOrder;                 // oldest first
  std::vector<wl_resource*> committedCallbacks;  // waiting for a frame to be wanted
  uint32_t frameTime = 0;
  Record record;
};

const char* PolicyName(ReleasePolicy policy) {
  switch (policy) {
    case ReleasePolicy::kAtOnce:
      return "AtOnce";
    case ReleasePolicy::kAtNextCommit:
      return "AtNextCommit";
    case ReleasePolicy::kAfterTwoCommits:
      return "AfterTwoCommits";
    case ReleasePolicy::kWhenTold:
      return "WhenTold";
  }
  return "?";
}

namespace {

// CommitBuffer counts its commit before it checks anything, so a fault found during the third
// commit reads "commit 3". One found between commits carries the number of the last one counted.
void Fault(Compositor& c, const std::string& what) {
  c.record.faults.push_back("commit " + std::to_string(c.record.commits) + ": " + what);
}

// The buffer's pixels, row after row without the stride's padding; empty when it is no shared
// memory buffer of 32-bit pixels.
std::vector<uint32_t> PixelsOf(wl_resource* resource, int& width, int& height) {
  wl_shm_buffer* shm = wl_shm_buffer_get(resource);
  width = height = 0;
  if (shm == nullptr) return {};
  const uint32_t format = wl_shm_buffer_get_format(shm);
  if (format != WL_SHM_FORMAT_XRGB8888 && format != WL_SHM_FORMAT_ARGB8888) return {};
  width = wl_shm_buffer_get_width(shm);
  height = wl_shm_buffer_get_height(shm);
  const int32_t stride = wl_shm_buffer_get_stride(shm);
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The memory belongs to the client, which may shrink its file. Between begin and end libwayland
  // catches the bus error that such a read would raise.
  wl_shm_buffer_begin_access(shm);
  const auto* data = static_cast<const uint8_t*>(wl_shm_buffer_get_data(shm));
  // Rows are copied one by one because the stride may exceed the width. With width 3 and a stride
  // of 16 bytes, row 2 is read from byte 32 and lands at index 6.
  for (int y = 0; y < height; ++y) {
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                data + static_cast<ptrdiff_t>(y) * stride,
                static_cast<size_t>(width) * sizeof(uint32_t));
  }
  wl_shm_buffer_end_access(shm);
  return pixels;
}

// Reads the shared memory afresh and compares it with the copy taken at the commit. It makes sense
// only for a held buffer, as Release empties that copy.
void CheckUntouched(Compositor& c, const Buffer& b, const char* when) {
  int w = 0, h = 0;
  if (PixelsOf(b.resource, w, h) != b.committed) {
    Fault(c, std::string("the pixels of a buffer held since commit ") +
                 std::to_string(b.heldSince) + " changed " + when);
  }
}

// The buffer must be held, since the erase relies on finding it in heldOrder. The check comes
// first: it needs the committed copy, and once the release event is out the client may draw into
// the buffer again.
void Release(Compositor& c, Buffer& b) {
  CheckUntouched(c, b, "before its release");
  b.held = false;
  b.committed.clear();
  c.heldOrder.erase(std::find(c.heldOrder.begin(), c.heldOrder.end(), &b));
  --c.record.held;
  // This only queues the event; it reaches the client at the next flush.
  wl_buffer_send_release(b.resource);
}

// Lets go of a buffer without a check or a release event, for a resource that is being destroyed.
void Unhold(Compositor& c, Buffer& b) {
  if (!b.held) return;
  b.held = false;
  c.heldOrder.erase(std::find(c.heldOrder.begin(), c.heldOrder.end(), &b));
  --c.record.held;
}

void BufferDestroyed(wl_listener* listener, void* /*data*/) {
  auto* b = reinterpret_cast<Buffer*>(listener);
  Compositor& c = *b->compositor;
  // Destroyed while held is allowed: the client may no longer write into it, and does not.
  Unhold(c, *b);
  // A buffer may be destroyed between its attach and the commit. Clearing the pointer makes that
  // commit act as if nothing were attached.
  if (c.shownSurface != nullptr && c.shownSurface->attached == b->resource) {
    c.shownSurface->attached = nullptr;
  }
  // The link lies inside the Buffer, so it has to leave libwayland's list before the erase frees
  // that memory.
  wl_list_remove(&listener->link);
  c.buffers.erase(b->resource);
}

// Gives the one Buffer kept for a resource, creating it at first sight. A client attaches the same
// buffers again and again, and the listener must be added only once.
Buffer& Watch(Compositor& c, wl_resource* resource) {
  auto& slot = c.buffers[resource];
  if (!slot) {
    slot = std::make_unique<Buffer>();
    slot->compositor = &c;
    slot->resource = resource;
    slot->destroyed.notify = BufferDestroyed;
    wl_resource_add_destroy_listener(resource, &slot->destroyed);
  }
  return *slot;
}

// Takes the damaged rectangles of the buffer into what the screen shows.
void Show(Compositor& c, const std::vector<uint32_t>& pixels, int width, int height,
          const std::vector<Rectangle>& damage) {
  Record& r = c.record;
  // A new size, the first commit's included, resets the whole picture to kNeverDamaged, so pixels
  // the client fails to damage afterwards stay recognisable.
  if (width != r.width || height != r.height) {
    r.width = width;
    r.height = height;
    r.shown.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kNeverDamaged);
  }
  for (const Rectangle& d : damage) {
    // Clients may send huge sizes to mean everything. The sums are made in 64 bits because x = 1
    // with w = 2147483647 would overflow 32.
    if (d.x <= 0 && d.y <= 0 && int64_t{d.x} + d.w >= width && int64_t{d.y} + d.h >= height) {
      ++r.wholeDamage;
    }
    // The rectangle is clipped to the buffer: at width 640, x = 600 with w = 100 gives columns 600
    // to 639.
    const int x0 = std::max(d.x, 0), y0 = std::max(d.y, 0);
    const int x1 = static_cast<int>(std::min<int64_t>(int64_t{d.x} + d.w, width));
    const int y1 = static_cast<int>(std::min<int64_t>(int64_t{d.y} + d.h, height));
    for (int y = y0; y < y1; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
      // The end is never left of the start. With x = 5 and w = -3, x1 is 2, so the end is raised
      // to 5 and nothing is copied.
      std::copy(pixels.begin() + static_cast<ptrdiff_t>(row) + x0,
                pixels.begin() + static_cast<ptrdiff_t>(row) + std::max(x0, x1),
                r.shown.begin() + static_cast<ptrdiff_t>(row) + x0);
    }
  }
}

// Runs at the end of CommitBuffer, when the latest buffer is already in heldOrder with its pixels
// recorded, as Release needs.
void ApplyPolicy(Compositor& c, Buffer& latest) {
  switch (c.policy) {
    case ReleasePolicy::kAtOnce:
      Release(c, latest);
      break;
    // Everything but one buffer goes back, so a client that alternates two buffers gets the
    // previous one at each commit.
    case ReleasePolicy::kAtNextCommit:
      while (c.heldOrder.size() > 1) Release(c, *c.heldOrder.front());
      break;
    // A buffer handed over at commit 3 is kept through commit 4 and released during commit 5, as 5
    // - 3 reaches 2.
    case ReleasePolicy::kAfterTwoCommits:
      while (!c.heldOrder.empty() && c.record.commits - c.heldOrder.front()->heldSince >= 2) {
        Release(c, *c.heldOrder.front());
      }
      break;
    // Nothing is given back here; buffers stay held until ReleaseOldest is called.
    case ReleasePolicy::kWhenTold:
      break;
  }
}

void CommitBuffer(Compositor& c, Surface& s) {
  Record& r = c.record;
  ++r.commits;
  // This comes before the new pixels are taken. If the attached buffer is itself still held, it is
  // compared with its old copy before that copy is replaced.
  for (const Buffer* held : c.heldOrder) CheckUntouched(c, *held, "before a later commit");
  Buffer& b = Watch(c, s.attached);
  if (b.held)
    Fault(c, "a buffer committed again while held since commit " + std::to_string(b.heldSince));
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = PixelsOf(s.attached, width, height);
  // Such a commit stays counted, but its buffer is neither shown nor held and gets no release.
  if (pixels.empty()) {
    Fault(c, "a buffer that is no shared memory of 32-bit pixels");
    return;
  }
  Show(c, pixels, width, height, s.damage);
  // A buffer committed again while held keeps its single place in the queue; a second entry would
  // outlive its release.
  if (!b.held) {
    b.held = true;
    ++r.held;
    c.heldOrder.push_back(&b);
  }
  b.heldSince = r.commits;
  // This is the whole buffer, while Show took only the damaged parts into record.shown. The two
  // differ where the client changed pixels without damaging them.
  r.committed = pixels;
  b.committed = std::move(pixels);
  ApplyPolicy(c, b);
}

Surface& SurfaceOf(wl_resource* resource) {
  return *static_cast<Surface*>(wl_resource_get_user_data(resource));
}

// Serves surfaces and regions alike. Destroying a surface's resource runs SurfaceGone, which does
// the clearing up.
void DestroyResource(wl_client* /*client*/, wl_resource* resource) {
  wl_resource_destroy(resource);
}

void Attach(wl_client* /*client*/, wl_resource* resource, wl_resource* buffer, int32_t /*x*/,
            int32_t /*y*/) {
  Surface& s = SurfaceOf(resource);
  s.attached = buffer;
  // Tells a commit that follows an attach from one that doesn't, since attached keeps its value
  // after the commit.
  s.attachPending = true;
  // Watching starts here and not at the commit, so that a buffer destroyed in between is noticed.
  if (buffer != nullptr) Watch(*s.compositor, buffer);
}

void Damage(wl_client* /*client*/, wl_resource* resource, int32_t x, int32_t y, int32_t w,
            int32_t h) {
  Surface& s = SurfaceOf(resource);
  ++s.compositor->record.damageInSurfaceUnits;
  s.damage.push_back({x, y, w, h});  // the scale is 1: the same pixels
}

void DamageBuffer(wl_client* /*client*/, wl_resource* resource, int32_t x, int32_t y, int32_t w,
                  int32_t h) {
  SurfaceOf(resource).damage.push_back({x, y, w, h});
}

// Runs however a callback ends, by WantFrame or with its client, and keeps both lists free of
// dangling pointers.
void CallbackGone(wl_resource* callback) {
  auto* c = static_cast<Compositor*>(wl_resource_get_user_data(callback));
  std::erase(c->committedCallbacks, callback);
  if (c->shownSurface != nullptr) std::erase(c->shownSurface->pendingCallbacks, callback);
}

// A callback waits in pendingCallbacks until Commit moves it to committedCallbacks, and is
// answered by WantFrame.
void Frame(wl_client* client, wl_resource* resource, uint32_t id) {
  Surface& s = SurfaceOf(resource);
  wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
  wl_resource_set_implementation(callback, nullptr, s.compositor, CallbackGone);
  s.pendingCallbacks.push_back(callback);
}

// Regions are accepted and ignored. The request tables still need an entry, because libwayland
// aborts on a request whose handler is null.
void SetRegion(wl_client* /*client*/, wl_resource* /*resource*/, wl_resource* /*region*/) {}

void Commit(wl_client* /*client*/, wl_resource* resource) {
  Surface& s = SurfaceOf(resource);
  Compositor& c = *s.compositor;
  if (c.shownSurface != &s) {
    Fault(c, "a commit on a second surface");
    return;
  }
  // Without a newly attached buffer no commit is counted, and pending damage is dropped, but the
  // frame callbacks still move on.
  if (s.attachPending && s.attached != nullptr) CommitBuffer(c, s);
  s.attachPending = false;
  s.damage.clear();
  c.committedCallbacks.insert(c.committedCallbacks.end(), s.pendingCallbacks.begin(),
                              s.pendingCallbacks.end());
  s.pendingCallbacks.clear();
}

void SetNumber(wl_client* /*client*/, wl_resource* /*resource*/, int32_t /*value*/) {}

void Offset(wl_client* /*client*/, wl_resource* /*resource*/, int32_t /*x*/, int32_t /*y*/) {}

const struct wl_surface_interface kSurfaceRequests = {
    .destroy = DestroyResource,
    .attach = Attach,
    .damage = Damage,
    .frame = Frame,
    .set_opaque_region = SetRegion,
    .set_input_region = SetRegion,
    .commit = Commit,
    .set_buffer_transform = SetNumber,
    .set_buffer_scale = SetNumber,
    .damage_buffer = DamageBuffer,
    .offset = Offset,
};

// Runs on the client's destroy request and when the client goes away. The next surface created
// then becomes the shown one.
void SurfaceGone(wl_resource* resource) {
  Surface* s = &SurfaceOf(resource);
  Compositor& c = *s->compositor;
  if (c.shownSurface == s) c.shownSurface = nullptr;
  delete s;
}

void CreateSurface(wl_client* client, wl_resource* resource, uint32_t id) {
  auto& c = *static_cast<Compositor*>(wl_resource_get_user_data(resource));
  wl_resource* surface =
      wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
  auto* s = new Surface;
  s->compositor = &c;
  // The first surface is the one shown; commits on another are recorded as faults by Commit.
  if (c.shownSurface == nullptr) c.shownSurface = s;
  wl_resource_set_implementation(surface, &kSurfaceRequests, s, SurfaceGone);
}

void RegionChange(wl_client* /*client*/, wl_resource* /*resource*/, int32_t /*x*/, int32_t /*y*/,
                  int32_t /*w*/, int32_t /*h*/) {}

const struct wl_region_interface kRegionRequests = {
    .destroy = DestroyResource,
    .add = RegionChange,
    .subtract = RegionChange,
};

void CreateRegion(wl_client* client, wl_resource* resource, uint32_t id) {
  wl_resource* region =
      wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
  wl_resource_set_implementation(region, &kRegionRequests, nullptr, nullptr);
}

const struct wl_compositor_interface kCompositorRequests = {
    .create_surface = CreateSurface,
    .create_region = CreateRegion,
};

// data is the Compositor given to wl_global_create. It becomes the resource's user data, where
// CreateSurface finds it.
void BindCompositor(wl_client* client, void* data, uint32_t version, uint32_t id) {
  wl_resource* resource =
      wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
  wl_resource_set_implementation(resource, &kCompositorRequests, data, nullptr);
}

// Reading sets the eventfd's counter back to zero. Left unread, it would stay readable and wake
// each later dispatch at once.
int DrainWake(int fd, uint32_t /*mask*/, void* /*data*/) {
  uint64_t count = 0;
  (void)!read(fd, &count, sizeof count);
  return 0;
}

}  // namespace

// On success the caller gets the client's end of the socket in clientFd and must pass the result
// to StopCompositor. On failure it gets null and clientFd is left as it was.
Compositor* StartCompositor(ReleasePolicy policy, int version, int& clientFd) {
  auto c = std::make_unique<Compositor>();
  c->policy = policy;
  c->display = wl_display_create();
  if (c->display == nullptr) return nullptr;
  c->loop = wl_display_get_event_loop(c->display);
  if (wl_display_init_shm(c->display) != 0 ||
      wl_global_create(c->display, &wl_compositor_interface, version, c.get(), BindCompositor) ==
          nullptr) {
    wl_display_destroy(c->display);
    return nullptr;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    wl_display_destroy(c->display);
    return nullptr;
  }
  // A successful wl_client_create takes over ends[0]; when it fails, both ends are still ours to
  // close.
  c->client = wl_client_create(c->display, ends[0]);
  if (c->client == nullptr) {
    close(ends[0]);
    close(ends[1]);
    wl_display_destroy(c->display);
    return nullptr;
  }
  clientFd = ends[1];
  return c.release();
}

void StopCompositor(Compositor* c) {
  if (c == nullptr) return;
  PumpCompositor(*c);  // sees the client gone, if it is
  // Destroying the clients runs the handlers for buffers, callbacks and surfaces, which all use
  // the Compositor, so it is deleted last.
  wl_display_destroy_clients(c->display);
  wl_display_destroy(c->display);
  delete c;
}

const Record& RecordOf(const Compositor& c) {
  return c.record;
}

// A timeout of 0 handles what has already arrived and never waits. The flush then sends the events
// queued meanwhile, such as releases.
void PumpCompositor(Compositor& c) {
  wl_event_loop_dispatch(c.loop, 0);
  wl_display_flush_clients(c.display);
}

// Serves the client from a second thread while work runs on this one, so work may block waiting
// for the compositor's answers. Until the join, the Compositor belongs to that thread and work
// must not touch it.
void ServeWhile(Compositor& c, const std::function<void()>& work) {
  const int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  wl_event_source* source =
      wl_event_loop_add_fd(c.loop, wake, WL_EVENT_READABLE, DrainWake, nullptr);
  std::atomic<bool> stop{false};
  std::thread server([&] {
    while (!stop.load()) {
      // The flush precedes the wait: the client may be blocked on an event still queued here, and
      // then neither side would move.
      wl_display_flush_clients(c.display);
      wl_event_loop_dispatch(c.loop, -1);
    }
    wl_display_flush_clients(c.display);
  });
  work();
  // The flag is set before the wake-up. The other way round, the thread could drain the wake,
  // still see false and wait again with nothing left to wake it.
  stop.store(true);
  const uint64_t one = 1;
  (void)!write(wake, &one, sizeof one);
  server.join();
  wl_event_source_remove(source);
  close(wake);
}

// Answers the frame callbacks committed so far and returns their number, 0 if the client asked for
// none. The time advances either way: three calls give 16, 32 and 48.
int WantFrame(Compositor& c) {
  std::vector<wl_resource*> callbacks;
  // The list is swapped out first because destroying a callback runs CallbackGone, which erases
  // from committedCallbacks and would upset a loop over it.
  callbacks.swap(c.committedCallbacks);
  c.frameTime += 16;
  for (wl_resource* callback : callbacks) {
    wl_callback_send_done(callback, c.frameTime);
    wl_resource_destroy(callback);
  }
  wl_display_flush_clients(c.display);
  return static_cast<int>(callbacks.size());
}

// Gives back the buffer at the front of the queue and sends the event at once; false means none
// was held.
bool ReleaseOldest(Compositor& c) {
  if (c.heldOrder.empty()) return false;
  Release(c, *c.heldOrder.front());
  wl_display_flush_clients(c.display);
  return true;
}

}  // namespace test_compositor

}  // namespace merry
