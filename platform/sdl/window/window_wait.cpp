// The window thread's one poll(): the X connection, a wake-up rung by the other threads' events,
// the pads' device nodes.
#include "platform/sdl/window/window_wait.h"

#include <SDL_syswm.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace merry {

namespace {

// Called by SDL_PushEvent on the pushing thread, before the event is queued: the window's thread
// may wake before it is there (SleepForWindow's caller looks again then).
int RingForOtherThreads(void* userdata, SDL_Event* /*event*/) {
  const WindowWait& w = *static_cast<const WindowWait*>(userdata);
  if (SDL_ThreadID() != w.windowThread) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t wrote = write(w.wakeFd, &one, sizeof one);
  }
  return 0;
}

bool VideoWithoutOutsideEvents() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "dummy") == 0 ||
         std::strcmp(driver, "offscreen") == 0;
}

// Reads what is waiting, to be woken only by what comes next; false when the descriptor is
// finished (the pad was pulled out).
bool Drain(int fd) {
  char buffer[512];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) continue;
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

void CloseNode(PadNode& node) {
  if (node.fd >= 0) close(node.fd);
  node.fd = -1;
}

}  // namespace

void StartWindowWait(WindowWait& w, SDL_Window* window) {
  w.windowThread = SDL_ThreadID();
  w.xFd = window != nullptr ? XConnectionFd(window) : -1;
  w.wayland = window != nullptr ? WaylandConnection(window) : nullptr;
  w.waylandFd = w.wayland != nullptr ? wl_display_get_fd(w.wayland) : -1;
  w.polls = window == nullptr || w.xFd >= 0 || w.waylandFd >= 0 || VideoWithoutOutsideEvents();
  if (!w.polls) return;
  w.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (w.wakeFd < 0) {
    w.polls = false;
    return;
  }
  SDL_AddEventWatch(RingForOtherThreads, &w);
}

void StopWindowWait(WindowWait& w) {
  if (w.wakeFd >= 0) {
    SDL_DelEventWatch(RingForOtherThreads, &w);
    close(w.wakeFd);
  }
  for (PadNode& node : w.nodes) CloseNode(node);
  w = WindowWait{};
}

namespace {

// The pads among the descriptors polled, from `first` on: whether any had news.
bool TakePadNews(WindowWait& w, const std::vector<pollfd>& fds, size_t first) {
  bool news = false;
  for (size_t i = first; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    news = true;
    // The FIFO is the scripted pad's to read; a node is only ours, and a finished one is closed
    // so that it cannot wake the loop again and again.
    if (fds[i].fd == w.scriptFd) continue;
    if ((fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 && Drain(fds[i].fd)) continue;
    for (PadNode& node : w.nodes) {
      if (node.fd == fds[i].fd) CloseNode(node);
    }
  }
  return news;
}

bool AnyKeyHeld() {
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  return std::any_of(keys, keys + count, [](Uint8 down) { return down != 0; });
}

// Wayland's way of sleeping beside SDL: what SDL's queue holds is dispatched first (SDL's own
// pump does the same), our requests are sent, and the reading is claimed.
void PrepareWaylandRead(WindowWait& w, int& timeout_ms) {
  bool dispatched = false;
  while (wl_display_prepare_read(w.wayland) != 0) {
    dispatched = wl_display_dispatch_pending(w.wayland) > 0 || dispatched;
  }
  wl_display_flush(w.wayland);
  if (dispatched) {
    timeout_ms = 0;  // SDL has events of them already: no sleep before they are taken
  } else if (AnyKeyHeld()) {
    timeout_ms = timeout_ms < 0 ? kKeyRepeatCheck_ms : std::min(timeout_ms, kKeyRepeatCheck_ms);
  }
}

void EndWaylandRead(WindowWait& w, short revents) {
  if ((revents & POLLIN) != 0) {
    wl_display_read_events(w.wayland);  // queued for SDL's pump; a lost connection is SDL's too
  } else {
    wl_display_cancel_read(w.wayland);
  }
}

}  // namespace

WindowWoken SleepForWindow(WindowWait& w, int timeout_ms, bool watchPads) {
  std::vector<pollfd>& fds = w.polled;
  fds.clear();
  fds.push_back(pollfd{w.wakeFd, POLLIN, 0});
  if (w.xFd >= 0) fds.push_back(pollfd{w.xFd, POLLIN, 0});
  const size_t waylandAt = fds.size();
  if (w.waylandFd >= 0) {
    PrepareWaylandRead(w, timeout_ms);
    fds.push_back(pollfd{w.waylandFd, POLLIN, 0});
  }
  const size_t firstPad = fds.size();
  if (watchPads) {
    if (w.scriptFd >= 0) fds.push_back(pollfd{w.scriptFd, POLLIN, 0});
    for (const PadNode& node : w.nodes) {
      if (node.fd >= 0) fds.push_back(pollfd{node.fd, POLLIN, 0});
    }
  }
  WindowWoken woken;
  const int ready = poll(fds.data(), fds.size(), timeout_ms);
  if (w.waylandFd >= 0) EndWaylandRead(w, ready > 0 ? fds[waylandAt].revents : short{0});
  if (ready <= 0) return woken;
  if (fds[0].revents != 0) {
    Drain(w.wakeFd);
    woken.rung = true;
  }
  woken.pads = TakePadNews(w, fds, firstPad);
  return woken;
}

bool WatchPadNodes(WindowWait& w, const std::vector<SDL_JoystickID>& instances,
                   SDL_JoystickID scriptedInstance) {
  std::erase_if(w.nodes, [&instances](PadNode& node) {
    const bool gone =
        std::find(instances.begin(), instances.end(), node.instance) == instances.end();
    if (gone) CloseNode(node);
    return gone;
  });
  bool allWatched = true;
  for (const SDL_JoystickID instance : instances) {
    if (instance == scriptedInstance && w.scriptFd >= 0) continue;
    auto known = std::find_if(w.nodes.begin(), w.nodes.end(), [instance](const PadNode& node) {
      return node.instance == instance;
    });
    if (known == w.nodes.end()) {
      PadNode node{instance, -1};
      SDL_Joystick* joystick = SDL_JoystickFromInstanceID(instance);
      const char* path = joystick != nullptr ? SDL_JoystickPath(joystick) : nullptr;
      if (path != nullptr && path[0] == '/')
        node.fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      known = w.nodes.insert(w.nodes.end(), node);
    }
    if (known->fd < 0) allWatched = false;
  }
  return allWatched;
}

wl_display* WaylandConnection(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
  return info.info.wl.display;
#else
  (void)window;
  return nullptr;
#endif
}

int XConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
  return -1;
#endif
}

}  // namespace merry
