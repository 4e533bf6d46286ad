// The floor for presenting without a GPU: a bare X program that puts one 960x720 image a frame
// into its window through shared memory (XShmPutImage, then XSync, as SDL's window surface
// does), at a given rate, and does nothing else. "changing" rewrites every pixel of the image
// before each put; "still" puts the same image again; "tiny" puts only a 16x16 corner of it, which
// leaves what the X server spends on a frame however little it gets. Usage: xshm_put
// FRAMES_PER_SECOND SECONDS changing|still|tiny
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 960, kHeight = 720;

// Every pixel anew: bands that move down a line a frame, so that no two frames are alike.
void Repaint(uint32_t* pixels, uint64_t frame) {
  for (int y = 0; y < kHeight; ++y) {
    const uint32_t colour = (frame + static_cast<uint64_t>(y) / 4) % 16 < 8 ? 0x0000AAu : 0x55FF55u;
    uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * kWidth;
    for (int x = 0; x < kWidth; ++x) row[x] = colour ^ static_cast<uint32_t>(x & 1);
  }
}

// Takes the events waiting, and waits on the connection until `until` at most.
void WaitUntil(Display* display, std::chrono::steady_clock::time_point until) {
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    const auto left = until - std::chrono::steady_clock::now();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
    if (left <= std::chrono::steady_clock::duration::zero()) return;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(ms) + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double rate = argc > 1 ? std::atof(argv[1]) : 30.0;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 12.0;
  const char* mode = argc > 3 ? argv[3] : "changing";
  const bool changing = std::strcmp(mode, "changing") == 0;
  const bool tiny = std::strcmp(mode, "tiny") == 0;
  if (rate <= 0 || seconds <= 0 || (!changing && !tiny && std::strcmp(mode, "still") != 0)) {
    std::fprintf(stderr, "usage: xshm_put FRAMES_PER_SECOND SECONDS changing|still|tiny\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || XShmQueryExtension(display) == 0) {
    std::fprintf(stderr, "xshm_put: no display with the shared memory extension\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  Visual* visual = DefaultVisual(display, screen);
  const int depth = DefaultDepth(display, screen);
  const Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0, 0, 0);
  XStoreName(display, window, "XShm put");
  XSelectInput(display, window, ExposureMask | KeyPressMask);
  XMapWindow(display, window);
  const GC gc = XCreateGC(display, window, 0, nullptr);

  XShmSegmentInfo segment{};
  XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                  &segment, kWidth, kHeight);
  if (image == nullptr || image->bits_per_pixel != 32) {
    std::fprintf(stderr, "xshm_put: needs a 32-bit visual\n");
    return 1;
  }
  segment.shmid =
      shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * kHeight, IPC_CREAT | 0600);
  segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  segment.readOnly = False;
  XShmAttach(display, &segment);
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  auto* pixels = reinterpret_cast<uint32_t*>(image->data);
  Repaint(pixels, 0);

  const auto start = std::chrono::steady_clock::now();
  const auto frames = static_cast<uint64_t>(rate * seconds);
  for (uint64_t frame = 0; frame < frames; ++frame) {
    WaitUntil(display,
              start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(frame) / rate)));
    if (changing) Repaint(pixels, frame);
    const unsigned int w = tiny ? 16 : kWidth, h = tiny ? 16 : kHeight;
    XShmPutImage(display, window, gc, image, 0, 0, 0, 0, w, h, False);
    XSync(display, False);
  }
  XShmDetach(display, &segment);
  shmdt(segment.shmaddr);
  image->data = nullptr;  // the segment's, not Xlib's to free
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
