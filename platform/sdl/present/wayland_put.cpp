// Handing the window's pixels to a Wayland compositor in shared-memory buffers on SDL's own
// connection and surface. At most three buffers take turns, and a frame is drawn only on one the
// compositor does not hold (it may read a buffer until it releases it). That buffer is first
// brought up to the one handed over last, by copying the rectangles it missed since it was
// drawn on, so that it keeps what was drawn as a window surface does; the frame then redraws
// only what changed, and the changed rectangles go with it as damage. A frame callback paces the
// puts: the next frame goes when the compositor asks for one, so a window nobody sees costs
// nothing.
//
// Our buffers and callbacks are on SDL's event queue, so their events come in SDL's own event
// pump, which then calls the presenter back; only the search for the compositor's shared memory
// runs on a queue of ours, so that SDL's events are not dispatched behind its back.
#include "platform/sdl/present/wayland_put.h"

#include <SDL_syswm.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace merry {

namespace {

constexpr size_t kMostBuffers = 3;
// A buffer that missed more rectangles than this is brought up whole, as cheap then as they are.
constexpr size_t kMostMissed = 1024;

}  // namespace

struct WaylandPutBuffer {
  WaylandPut* owner = nullptr;
  wl_buffer* buffer = nullptr;
  void* pixels = nullptr;
  size_t bytes = 0;
  bool held = false;             // handed over and not released yet
  bool missedAll = true;         // what it shows is unknown: brought up whole next time
  std::vector<SDL_Rect> missed;  // changed since it was last drawn on
};

struct WaylandPut {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  wl_shm* shm = nullptr;
  bool damageInBufferPixels = false;  // the surface knows damage_buffer (version 4)
  int width = 0, height = 0;
  std::array<WaylandPutBuffer, kMostBuffers> buffers;
  size_t made = 0;
  WaylandPutBuffer* drawing = nullptr;  // handed out to draw the next frame on
  WaylandPutBuffer* last = nullptr;     // handed over last: what the window shows
  // The surface drawn on, over the pixels of the buffer handed out: one for all of them, as a
  // window surface is, which keeps what was drawn.
  SDL_Surface* drawn = nullptr;
  wl_callback* frame = nullptr;  // asked for with the last put, not come yet
  bool readyWanted = false;      // WaylandPutReady said no: call `ready` once it would say yes
  bool failureSaid = false;      // a buffer could not be made: said once until one is
  WaylandPutReadyCall ready = nullptr;
  void* context = nullptr;
};

namespace {

void SayFallBack(const char* why) {
  std::fprintf(stderr, "merry20: the window's pixels go through SDL's renderer: %s\n", why);
}

// Once the put is open there is no other way for the pixels: the window keeps what it showed, and
// each frame tries again.
void SayCannotDraw(WaylandPut& p, const std::string& why) {
  if (p.failureSaid) return;
  p.failureSaid = true;
  std::fprintf(stderr, "merry20: the window's pixels cannot be handed to the compositor: %s\n",
               why.c_str());
}

bool BufferFree(const WaylandPut& p) {
  if (p.made < kMostBuffers) return true;
  for (size_t k = 0; k < p.made; ++k) {
    if (!p.buffers[k].held) return true;
  }
  return false;
}

bool ReadyNow(const WaylandPut& p, bool unpaced) {
  return (unpaced || p.frame == nullptr) && BufferFree(p);
}

void TellIfReady(WaylandPut& p) {
  if (!p.readyWanted || !ReadyNow(p, false)) return;
  p.readyWanted = false;
  p.ready(p.context);
}

void BufferReleased(void* data, wl_buffer* /*buffer*/) {
  auto& b = *static_cast<WaylandPutBuffer*>(data);
  b.held = false;
  TellIfReady(*b.owner);
}

const wl_buffer_listener kBufferListener = {BufferReleased};

void FrameWanted(void* data, wl_callback* callback, uint32_t /*time*/) {
  auto& p = *static_cast<WaylandPut*>(data);
  wl_callback_destroy(callback);
  p.frame = nullptr;
  TellIfReady(p);
}

const wl_callback_listener kFrameListener = {FrameWanted};

void DropBuffer(WaylandPutBuffer& b) {
  if (b.buffer != nullptr) wl_buffer_destroy(b.buffer);
  if (b.pixels != nullptr) munmap(b.pixels, b.bytes);
  WaylandPut* owner = b.owner;
  b = WaylandPutBuffer{};
  b.owner = owner;
}

void DropBuffers(WaylandPut& p) {
  for (WaylandPutBuffer& b : p.buffers) DropBuffer(b);
  p.made = 0;
  p.drawing = nullptr;
  p.last = nullptr;
  if (p.drawn != nullptr) SDL_FreeSurface(p.drawn);
  p.drawn = nullptr;
}

std::string Why(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// A buffer of the window's size in memory of its own, shared with the compositor through a
// descriptor (not a name anyone else could open).
bool MakeBuffer(WaylandPut& p, WaylandPutBuffer& b) {
  const int stride = p.width * 4;
  b.bytes = static_cast<size_t>(stride) * static_cast<size_t>(p.height);
  const int fd = memfd_create("merry20-window", MFD_CLOEXEC);
  if (fd < 0) {
    SayCannotDraw(p, Why("no shared memory for the window's pixels"));
    return false;
  }
  if (ftruncate(fd, static_cast<off_t>(b.bytes)) != 0) {
    SayCannotDraw(p, Why("no room for the window's pixels"));
    close(fd);
    return false;
  }
  void* at = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) {
    SayCannotDraw(p, Why("cannot map the window's pixels"));
    close(fd);
    return false;
  }
  b.pixels = at;
  wl_shm_pool* pool = wl_shm_create_pool(p.shm, fd, static_cast<int32_t>(b.bytes));
  b.buffer = wl_shm_pool_create_buffer(pool, 0, p.width, p.height, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);  // the buffer keeps the memory shared
  close(fd);
  wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
  b.held = false;
  b.missedAll = true;
  b.missed.clear();
  return true;
}

// A buffer the compositor does not hold, made when fewer than the most are; null when none is.
WaylandPutBuffer* FreeBuffer(WaylandPut& p) {
  for (size_t k = 0; k < p.made; ++k) {
    if (!p.buffers[k].held) return &p.buffers[k];
  }
  if (p.made == kMostBuffers) return nullptr;
  WaylandPutBuffer& b = p.buffers[p.made];
  if (!MakeBuffer(p, b)) {
    DropBuffer(b);
    return nullptr;
  }
  ++p.made;
  return &b;
}

// What the buffers other than the one handed over now miss of it.
void NoteMissed(WaylandPut& p, const std::vector<SDL_Rect>& bands, bool everything) {
  for (size_t k = 0; k < p.made; ++k) {
    WaylandPutBuffer& b = p.buffers[k];
    if (&b == p.drawing || b.missedAll) continue;
    if (everything || b.missed.size() + bands.size() > kMostMissed) {
      b.missedAll = true;
      b.missed.clear();
      continue;
    }
    b.missed.insert(b.missed.end(), bands.begin(), bands.end());
  }
}

void CopyRectangle(const WaylandPut& p, const WaylandPutBuffer& from, WaylandPutBuffer& to,
                   const SDL_Rect& r) {
  const auto* source = static_cast<const uint32_t*>(from.pixels);
  auto* target = static_cast<uint32_t*>(to.pixels);
  for (int y = r.y; y < r.y + r.h; ++y) {
    const size_t at =
        static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(r.x);
    std::memcpy(target + at, source + at, static_cast<size_t>(r.w) * sizeof(uint32_t));
  }
}

// Brings the buffer up to what the window shows; false when it has to be drawn whole (nothing
// was handed over at this size yet).
bool BringUp(const WaylandPut& p, WaylandPutBuffer& b) {
  if (p.last == nullptr) return false;
  if (p.last != &b) {
    if (b.missedAll) {
      std::memcpy(b.pixels, p.last->pixels, b.bytes);
    } else {
      for (const SDL_Rect& r : b.missed) CopyRectangle(p, *p.last, b, r);
    }
  }
  b.missedAll = false;
  b.missed.clear();
  return true;
}

void Damage(WaylandPut& p, const std::vector<SDL_Rect>& bands, bool everything) {
  if (!p.damageInBufferPixels) {
    // An old compositor's damage is in the surface's units, which SDL's scale sets: all of it.
    wl_surface_damage(p.surface, 0, 0, INT32_MAX, INT32_MAX);
  } else if (everything) {
    wl_surface_damage_buffer(p.surface, 0, 0, p.width, p.height);
  } else {
    for (const SDL_Rect& r : bands) wl_surface_damage_buffer(p.surface, r.x, r.y, r.w, r.h);
  }
}

struct SharedMemoryFound {
  uint32_t name = 0;
};

void GlobalAnnounced(void* data, wl_registry* /*registry*/, uint32_t name, const char* interface,
                     uint32_t /*version*/) {
  if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    static_cast<SharedMemoryFound*>(data)->name = name;
  }
}

void GlobalGone(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

const wl_registry_listener kRegistryListener = {GlobalAnnounced, GlobalGone};

// The compositor's shared memory, bound on a queue of ours and then moved to SDL's, where the
// pools and buffers made from it will be too.
wl_shm* BindSharedMemory(wl_display* display) {
  wl_event_queue* queue = wl_display_create_queue(display);
  if (queue == nullptr) return nullptr;
  auto* ours = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue);
  wl_registry* registry = wl_display_get_registry(ours);
  wl_proxy_wrapper_destroy(ours);
  SharedMemoryFound found;
  wl_registry_add_listener(registry, &kRegistryListener, &found);
  wl_shm* shm = nullptr;
  if (wl_display_roundtrip_queue(display, queue) >= 0 && found.name != 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, found.name, &wl_shm_interface, 1));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), nullptr);
  }
  wl_registry_destroy(registry);
  wl_event_queue_destroy(queue);
  return shm;
}

void Close(WaylandPut* p) {
  DropBuffers(*p);
  if (p->frame != nullptr) wl_callback_destroy(p->frame);
  if (p->shm != nullptr) wl_shm_destroy(p->shm);
  if (p->display != nullptr) wl_display_flush(p->display);
  delete p;
}

struct Closer {
  void operator()(WaylandPut* p) const { Close(p); }
};

}  // namespace

WaylandPut* OpenWaylandPut(SDL_Window* window, WaylandPutReadyCall ready, void* context) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND ||
      info.info.wl.display == nullptr || info.info.wl.surface == nullptr) {
    SayFallBack("the window is not on a Wayland compositor");
    return nullptr;
  }
  return OpenWaylandPutOn(info.info.wl.display, info.info.wl.surface, ready, context);
#else
  (void)window;
  (void)ready;
  (void)context;
  SayFallBack("this SDL has no Wayland driver");
  return nullptr;
#endif
}

WaylandPut* OpenWaylandPutOn(wl_display* display, wl_surface* surface, WaylandPutReadyCall ready,
                             void* context) {
  std::unique_ptr<WaylandPut, Closer> p(new WaylandPut);
  for (WaylandPutBuffer& b : p->buffers) b.owner = p.get();
  p->display = display;
  p->surface = surface;
  p->ready = ready;
  p->context = context;
  p->damageInBufferPixels = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(p->surface)) >=
                            WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION;
  p->shm = BindSharedMemory(p->display);
  if (p->shm == nullptr) {
    SayFallBack("the compositor shares no memory (wl_shm)");
    return nullptr;
  }
  return p.release();
}

bool WaylandPutReady(WaylandPut& put, bool unpaced) {
  if (unpaced && put.frame != nullptr) {
    // A callback asked for before the window was hidden may never come: this put asks anew.
    wl_callback_destroy(put.frame);
    put.frame = nullptr;
  }
  if (ReadyNow(put, unpaced)) return true;
  put.readyWanted = true;
  return false;
}

SDL_Surface* WaylandPutSurface(WaylandPut& put, int width, int height, bool& fresh) {
  fresh = false;
  if (put.width != width || put.height != height) {
    DropBuffers(put);
    put.width = width;
    put.height = height;
  }
  put.drawing = FreeBuffer(put);
  if (put.drawing == nullptr) {
    put.readyWanted = true;
    return nullptr;
  }
  if (put.drawn == nullptr) {
    put.drawn = SDL_CreateRGBSurfaceWithFormatFrom(put.drawing->pixels, width, height, 32,
                                                   width * 4, SDL_PIXELFORMAT_RGB888);
    if (put.drawn == nullptr) {
      SayCannotDraw(put, SDL_GetError());
      return nullptr;
    }
  }
  put.failureSaid = false;
  fresh = !BringUp(put, *put.drawing);
  put.drawn->pixels = put.drawing->pixels;  // its own memory, of the same size and layout
  return put.drawn;
}

bool PutOnWaylandSurface(WaylandPut& put, const std::vector<SDL_Rect>& bands, bool everything) {
  WaylandPutBuffer* b = put.drawing;
  if (b == nullptr) {
    put.readyWanted = true;
    return false;
  }
  if (!everything && bands.empty()) return true;  // as up to date as the window: drawn on next
  NoteMissed(put, bands, everything);
  put.drawing = nullptr;
  wl_surface_attach(put.surface, b->buffer, 0, 0);
  Damage(put, bands, everything);
  if (put.frame == nullptr) {
    put.frame = wl_surface_frame(put.surface);
    wl_callback_add_listener(put.frame, &kFrameListener, &put);
  }
  wl_surface_commit(put.surface);
  b->held = true;
  put.last = b;
  wl_display_flush(put.display);
  return true;
}

void CloseWaylandPut(WaylandPut* put) {
  if (put != nullptr) Close(put);
}

}  // namespace merry
