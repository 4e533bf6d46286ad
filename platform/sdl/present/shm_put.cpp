// Putting the window surface's pixels through the X server's shared memory on a connection of our
// own. Each frame puts only the rectangles that hold what was drawn and flushes; the X server's
// note that it has done with a put (asked for on the frame's last rectangle) is taken before the
// next frame writes into the shared pixels, and is waited for only when it has not come yet. Our
// connection selects no events, so SDL's event pump never sees these notes.
//
// The X library's handlers are the process's: a refusal on our connection (a put to a window being
// destroyed) is told once and ignored, and the loss of the display ends the process with one line,
// as on SDL's connections (display_connection.cpp).
#include "platform/sdl/present/shm_put.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace merry {

struct ShmPut {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  int completionType = 0;  // the event of a finished put
  Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
  XShmSegmentInfo segment{};
  XImage* image = nullptr;      // the window's pixels, in the segment
  bool serverAttached = false;  // the X server has the segment
  SDL_Surface* surface = nullptr;
  bool putPending = false;  // a put whose finishing note has not been taken
};

namespace {

void SayFallBack(const char* why) {
  std::fprintf(stderr, "merry20: the window's pixels go through SDL's window surface: %s\n", why);
}

bool ByteMask(unsigned long mask) {
  return mask == 0xFFul || mask == 0xFF00ul || mask == 0xFF0000ul || mask == 0xFF000000ul;
}

// A refusal of the attachment of the segment is asked for at once, and the answer caught here; any
// other refusal goes on to the process's handler, which was in place before.
std::atomic<Display*> attaching{nullptr};
std::atomic<bool> attachRefused{false};
std::atomic<XErrorHandler> handlerBefore{nullptr};

int RefusalWhileAttaching(Display* display, XErrorEvent* error) {
  if (display == attaching.load()) {
    attachRefused = true;
    return 0;
  }
  const XErrorHandler before = handlerBefore.load();
  return before != nullptr ? before(display, error) : 0;
}

// Whether the X server took the segment (a server on another machine cannot).
bool Attached(ShmPut& p) {
  attaching = p.display;
  attachRefused = false;
  XSync(p.display, False);  // nothing else of ours is waiting to be refused
  handlerBefore = XSetErrorHandler(RefusalWhileAttaching);
  const bool asked = XShmAttach(p.display, &p.segment) != 0;
  XSync(p.display, False);
  XSetErrorHandler(handlerBefore.load());
  attaching = nullptr;
  return asked && !attachRefused;
}

void DropImage(ShmPut& p) {
  if (p.surface != nullptr) SDL_FreeSurface(p.surface);
  p.surface = nullptr;
  if (p.image == nullptr) return;
  if (p.segment.shmaddr != nullptr) {
    if (p.serverAttached) {
      XShmDetach(p.display, &p.segment);
      XSync(p.display, False);
    }
    shmdt(p.segment.shmaddr);
  }
  p.image->data = nullptr;  // the segment's, not the X library's to free
  XDestroyImage(p.image);
  p.image = nullptr;
  p.segment = {};
  p.serverAttached = false;
}

// The segment and the image of width x height over it, attached on both sides.
bool MakeImage(ShmPut& p, int width, int height) {
  DropImage(p);
  p.image = XShmCreateImage(p.display, p.visual, static_cast<unsigned int>(p.depth), ZPixmap,
                            nullptr, &p.segment, static_cast<unsigned int>(width),
                            static_cast<unsigned int>(height));
  if (p.image == nullptr) {
    SayFallBack("the X server makes no shared image");
    return false;
  }
  constexpr int kNativeOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  if (p.image->bits_per_pixel != 32 || p.image->byte_order != kNativeOrder) {
    SayFallBack("the window's pixels are not 32-bit ones in this machine's byte order");
    DropImage(p);
    return false;
  }
  const size_t bytes = static_cast<size_t>(p.image->bytes_per_line) * static_cast<size_t>(height);
  p.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (p.segment.shmid < 0) {
    const std::string why = std::string("no shared memory segment: ") + std::strerror(errno);
    SayFallBack(why.c_str());
    DropImage(p);
    return false;
  }
  void* at = shmat(p.segment.shmid, nullptr, 0);
  if (reinterpret_cast<intptr_t>(at) == -1) {  // shmat's (void*)-1
    const std::string why = std::string("cannot map the shared segment: ") + std::strerror(errno);
    shmctl(p.segment.shmid, IPC_RMID, nullptr);
    SayFallBack(why.c_str());
    DropImage(p);
    return false;
  }
  p.segment.shmaddr = p.image->data = static_cast<char*>(at);
  p.segment.readOnly = False;
  p.serverAttached = Attached(p);
  shmctl(p.segment.shmid, IPC_RMID, nullptr);  // gone once both sides have let it go
  if (!p.serverAttached) {
    SayFallBack("the X server cannot share memory with this program");
    DropImage(p);
    return false;
  }
  p.surface = SDL_CreateRGBSurfaceWithFormatFrom(p.image->data, width, height, 32,
                                                 p.image->bytes_per_line, p.format);
  if (p.surface == nullptr) {
    SayFallBack(SDL_GetError());
    DropImage(p);
    return false;
  }
  return true;
}

// Takes the notes of finished puts that have come, without waiting.
void TakeFinishedPuts(ShmPut& p) {
  XEvent event;
  while (XCheckTypedEvent(p.display, p.completionType, &event) != False) p.putPending = false;
}

void Close(ShmPut* p) {
  if (p->display != nullptr) {
    DropImage(*p);
    if (p->gc != nullptr) XFreeGC(p->display, p->gc);
    XCloseDisplay(p->display);
  }
  delete p;
}

struct Closer {
  void operator()(ShmPut* p) const { Close(p); }
};

}  // namespace

ShmPut* OpenShmPut(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    SayFallBack("the window is not on an X server");
    return nullptr;
  }
  std::unique_ptr<ShmPut, Closer> p(new ShmPut);
  p->window = info.info.x11.window;
  p->display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (p->display == nullptr) {
    SayFallBack("no second connection to the display");
    return nullptr;
  }
  if (XShmQueryExtension(p->display) == False) {
    SayFallBack("the X server has no shared memory extension (MIT-SHM)");
    return nullptr;
  }
  XWindowAttributes a{};
  if (XGetWindowAttributes(p->display, p->window, &a) == 0 || a.visual == nullptr) {
    SayFallBack("the window's visual is not known");
    return nullptr;
  }
  const Visual& v = *a.visual;
  // The pixels SDL's surface drawing writes: a whole byte a colour, the fourth byte unused. SDL
  // may take a direct-colour visual (Xvfb's first of depth 24); its pixels are laid out alike.
  if (a.depth != 24 || (v.c_class != TrueColor && v.c_class != DirectColor) ||
      !ByteMask(v.red_mask) || !ByteMask(v.green_mask) || !ByteMask(v.blue_mask)) {
    SayFallBack("the window's visual is not one of 24-bit colour");
    return nullptr;
  }
  p->visual = a.visual;
  p->depth = a.depth;
  p->format = SDL_MasksToPixelFormatEnum(32, static_cast<Uint32>(v.red_mask),
                                         static_cast<Uint32>(v.green_mask),
                                         static_cast<Uint32>(v.blue_mask), 0);
  p->completionType = XShmGetEventBase(p->display) + ShmCompletion;
  XGCValues values{};
  values.graphics_exposures = False;
  p->gc = XCreateGC(p->display, p->window, GCGraphicsExposures, &values);
  return p.release();
}

SDL_Surface* ShmPutSurface(ShmPut& put, int width, int height, bool& fresh) {
  FinishPuts(put);
  fresh = false;
  if (put.surface != nullptr && put.image->width == width && put.image->height == height) {
    return put.surface;
  }
  if (!MakeImage(put, width, height)) return nullptr;
  fresh = true;
  return put.surface;
}

void PutOnWindow(ShmPut& put, const std::vector<SDL_Rect>& bands, bool everything) {
  if (put.image == nullptr) return;
  if (everything) {
    XShmPutImage(put.display, put.window, put.gc, put.image, 0, 0, 0, 0,
                 static_cast<unsigned int>(put.image->width),
                 static_cast<unsigned int>(put.image->height), True);
  } else {
    if (bands.empty()) return;
    for (size_t k = 0; k < bands.size(); ++k) {
      const SDL_Rect& b = bands[k];
      XShmPutImage(put.display, put.window, put.gc, put.image, b.x, b.y, b.x, b.y,
                   static_cast<unsigned int>(b.w), static_cast<unsigned int>(b.h),
                   k + 1 == bands.size() ? True : False);
    }
  }
  put.putPending = true;
  XFlush(put.display);
}

void FinishPuts(ShmPut& put) {
  if (!put.putPending) return;
  TakeFinishedPuts(put);
  if (!put.putPending) return;
  // Rarely still busy, a frame being 32 ms apart. A put refused (its window destroyed meanwhile)
  // sends no note at all: the answer to a round trip says the X server has done with everything
  // before it.
  XSync(put.display, False);
  TakeFinishedPuts(put);
  put.putPending = false;
}

void CloseShmPut(ShmPut* put) {
  if (put == nullptr) return;
  FinishPuts(*put);
  Close(put);
}

}  // namespace merry
