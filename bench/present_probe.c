/* Loaded into a program with LD_PRELOAD: notes when it presents frames, through SDL's renderer, its
 * window surface, or the program's own XShm put of the window surface's pixels (a frame is the put
 * that asks for the X server's note when done: the last of the frame's bands). The file named by
 * MERRY_PRESENT_PROBE then holds one line,
 * "<first present> <presents so far> <first present that is not all black> <R|S|X>", times in ns
 * of CLOCK_REALTIME, the numbers padded with spaces to a fixed width. It is rewritten in place on
 * every present through a shared mapping, with no system call: the probe must not add to the
 * cost it helps to measure (a file written and renamed each frame cost more than the launcher's
 * own presenting). A reader may, rarely, see a number half rewritten. With MERRY_PROBE_RECT=X,Y,W,H
 * (a rectangle of a 640x200 frame shown as the largest 4:3 rectangle of the window), every present
 * at which that rectangle turns from all black to not all black or back appends "<time> <0|1>" to
 * the file MERRY_PROBE_LOG. Built with _GNU_SOURCE (bench/CMakeLists.txt), for dlsym's RTLD_NEXT.
 */
#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

static long long firstPresent_ns = 0;
static long long firstLit_ns = 0;
static long long presents = 0;
static int pixelState = -1;
static char path = '?';

static long long Now_ns(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* Where the frame rectangle named by MERRY_PROBE_RECT lies in an output of w x h; 0 without one. */
static int ProbeRect(int w, int h, SDL_Rect* r) {
  const char* given = getenv("MERRY_PROBE_RECT");
  int x = 0, y = 0, rw = 0, rh = 0;
  if (given == NULL || sscanf(given, "%d,%d,%d,%d", &x, &y, &rw, &rh) != 4) return 0;
  int dw = w, dh = w * 3 / 4;
  if (dh > h) {
    dh = h;
    dw = h * 4 / 3;
  }
  r->x = (w - dw) / 2 + x * dw / 640;
  r->y = (h - dh) / 2 + y * dh / 200;
  r->w = rw * dw / 640;
  r->h = rh * dh / 200;
  return r->w > 0 && r->h > 0 && r->x >= 0 && r->y >= 0 && r->x + r->w <= w && r->y + r->h <= h;
}

static void NotePixel(int lit, long long at) {
  if (lit == pixelState) return;
  pixelState = lit;
  const char* log = getenv("MERRY_PROBE_LOG");
  if (log == NULL) return;
  FILE* out = fopen(log, "a");
  if (out == NULL) return;
  fprintf(out, "%lld %d\n", at, lit);
  fclose(out);
}

/* "%20lld %20lld %20lld %c\n" */
enum { kProbeLine = 3 * 21 + 2 };
static char* probeLine = NULL;

static char* MapProbeFile(void) {
  const char* file = getenv("MERRY_PRESENT_PROBE");
  if (file == NULL) return NULL;
  const int fd = open(file, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return NULL;
  void* mapped = MAP_FAILED;
  if (ftruncate(fd, kProbeLine) == 0) {
    mapped = mmap(NULL, kProbeLine, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  close(fd);
  return mapped == MAP_FAILED ? NULL : (char*)mapped;
}

static void Record(long long at) {
  if (firstPresent_ns == 0) {
    firstPresent_ns = at;
    probeLine = MapProbeFile();
  }
  ++presents;
  if (probeLine == NULL) return;
  char line[kProbeLine + 1];
  snprintf(line, sizeof line, "%20lld %20lld %20lld %c\n", firstPresent_ns, presents, firstLit_ns,
           path);
  memcpy(probeLine, line, kProbeLine);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static void (*real)(SDL_Renderer*) = NULL;
  if (real == NULL) real = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  int w = 0, h = 0;
  SDL_Rect box;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  path = 'R';
  if (firstLit_ns == 0 && w > 0 && h > 0) {
    Uint32* pixels = malloc((size_t)w * (size_t)h * 4);
    if (pixels != NULL &&
        SDL_RenderReadPixels(renderer, NULL, SDL_PIXELFORMAT_RGB888, pixels, w * 4) == 0) {
      for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) {
        if ((pixels[i] & 0xFFFFFF) != 0) {
          firstLit_ns = -1; /* set after the present */
          break;
        }
      }
    }
    free(pixels);
  }
  int lit = -1;
  if (ProbeRect(w, h, &box)) {
    Uint32* pixels = malloc((size_t)box.w * (size_t)box.h * 4);
    if (pixels != NULL &&
        SDL_RenderReadPixels(renderer, &box, SDL_PIXELFORMAT_RGB888, pixels, box.w * 4) == 0) {
      lit = 0;
      for (int i = 0; i < box.w * box.h; ++i) lit |= (pixels[i] & 0xFFFFFF) != 0;
    }
    free(pixels);
  }
  real(renderer);
  const long long at = Now_ns();
  if (firstLit_ns == -1) firstLit_ns = at;
  if (lit >= 0) NotePixel(lit, at);
  Record(at);
}

static void LookAtSurface(SDL_Window* window, int* lit) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  SDL_Rect box;
  if (surface == NULL || surface->format->BytesPerPixel != 4) return;
  const Uint32 colour = ~surface->format->Amask;
  if (firstLit_ns == 0) {
    for (int y = 0; y < surface->h && firstLit_ns == 0; ++y) {
      const Uint32* row = (const Uint32*)((const Uint8*)surface->pixels + y * surface->pitch);
      for (int x = 0; x < surface->w; ++x) {
        if ((row[x] & colour) != 0) {
          firstLit_ns = -1;
          break;
        }
      }
    }
  }
  if (ProbeRect(surface->w, surface->h, &box)) {
    *lit = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
      const Uint32* row = (const Uint32*)((const Uint8*)surface->pixels + y * surface->pitch);
      for (int x = box.x; x < box.x + box.w; ++x) *lit |= (row[x] & colour) != 0;
    }
  }
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  static int (*real)(SDL_Window*) = NULL;
  if (real == NULL) real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int lit = -1;
  path = 'S';
  LookAtSurface(window, &lit);
  const int result = real(window);
  const long long at = Now_ns();
  if (firstLit_ns == -1) firstLit_ns = at;
  if (lit >= 0) NotePixel(lit, at);
  Record(at);
  return result;
}

// The window surface path hands over only the bands that changed.
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static int (*real)(SDL_Window*, const SDL_Rect*, int) = NULL;
  if (real == NULL) {
    real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT,
                                                             "SDL_UpdateWindowSurfaceRects");
  }
  int lit = -1;
  path = 'S';
  LookAtSurface(window, &lit);
  const int result = real(window, rects, count);
  const long long at = Now_ns();
  if (firstLit_ns == -1) firstLit_ns = at;
  if (lit >= 0) NotePixel(lit, at);
  Record(at);
  return result;
}

/* The launcher's own put links the X libraries: its calls come here. Puts that ask for no note
 * (the bare XShm program's, a frame's first bands) pass straight on. */
Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY,
                  int dstX, int dstY, unsigned int width, unsigned int height, Bool sendEvent) {
  typedef Bool (*Put)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned int,
                      unsigned int, Bool);
  static Put real = NULL;
  if (real == NULL) real = (Put)dlsym(RTLD_NEXT, "XShmPutImage");
  if (!sendEvent || image->bits_per_pixel != 32) {
    return real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
  }
  const unsigned long colour = image->red_mask | image->green_mask | image->blue_mask;
  SDL_Rect box;
  int lit = -1;
  path = 'X';
  if (firstLit_ns == 0) {
    for (int y = 0; y < image->height && firstLit_ns == 0; ++y) {
      const Uint32* row = (const Uint32*)(image->data + y * image->bytes_per_line);
      for (int x = 0; x < image->width; ++x) {
        if ((row[x] & colour) != 0) {
          firstLit_ns = -1;
          break;
        }
      }
    }
  }
  if (ProbeRect(image->width, image->height, &box)) {
    lit = 0;
    for (int y = box.y; y < box.y + box.h; ++y) {
      const Uint32* row = (const Uint32*)(image->data + y * image->bytes_per_line);
      for (int x = box.x; x < box.x + box.w; ++x) lit |= (row[x] & colour) != 0;
    }
  }
  const Bool result =
      real(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
  const long long at = Now_ns();
  if (firstLit_ns == -1) firstLit_ns = at;
  if (lit >= 0) NotePixel(lit, at);
  Record(at);
  return result;
}
