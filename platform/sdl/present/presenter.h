// The two ways a frame reaches the window: SDL's renderer where OpenGL runs on a GPU, or the
// CPU scaling straight into the window surface where OpenGL would be software.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/present/frame_colours.h"
#include "platform/sdl/present/scaler.h"
#include "platform/sdl/present/shm_put.h"
#include "platform/sdl/present/wayland_put.h"

namespace merry {

struct SdlPlatform;  // platform/sdl/sdl_platform.h

enum class PresentPath { kRenderer, kSurface };

// What the choice of path looks at, gathered before any OpenGL context exists.
struct PresenterClues {
  std::string framebufferAcceleration;  // SDL_FRAMEBUFFER_ACCELERATION, empty when unset
  std::string renderDriver;             // SDL_RENDER_DRIVER
  std::string libglAlwaysSoftware;      // LIBGL_ALWAYS_SOFTWARE
  std::string galliumDriver;            // GALLIUM_DRIVER
  bool renderNodeKnown = false;         // whether the system tells about render nodes
  bool renderNode = false;              // a /dev/dri/renderD* node exists
  bool x11 = false;                     // the window is on an X server
  bool x11DirectRendering = false;      // the X server offers DRI3 or DRI2
};

// Where a user's SDL variable asks for one path, it wins; otherwise the surface wherever
// OpenGL would be software.
PresentPath ChoosePresentPath(const PresenterClues& clues);
// True when the user's SDL variables ask for a path.
bool PathForcedByUser(const PresenterClues& clues);
// A GL_RENDERER string of a software rasterizer.
bool SoftwareGlRenderer(const std::string& glRenderer);

// For measurements (MERRY_PRESENT_TIMES set): the time the surface path spends numbering,
// converting and scaling the frames it presents, and the window pixels it puts, in how many
// rectangles.
struct PresentTimes {
  bool wanted = false;
  uint64_t frames = 0;
  uint64_t drawNanos = 0;
  uint64_t pixelsPut = 0;
  uint64_t puts = 0;
};
// Says the figures on standard error, when they were wanted.
void SayPresentTimes(const PresentTimes& t);

// The window surface path's own state (main thread). The surface keeps what was drawn on it, so
// a frame redraws only the tiles that look different from the last one drawn.
struct SurfacePresenter {
  ScaleMaps maps;
  ScaleScratch scratch;
  NumberedFrame shown;         // the frame drawn last, numbered
  NumberedFrame before;        // the one drawn before it, while the two are compared
  ColourTable colours{};       // shown.rgb in the surface's format
  ColourTable drawnColours{};  // the colours the surface shows
  // Per source row of `shown`, kColourSlots a row: the tiles of the row that hold each number.
  std::vector<TileBits> holders;
  std::vector<TileBits> rowChanged;  // per source row: the tiles that look different
  std::vector<SDL_Rect> bands;       // the parts of the window drawn by the last DrawOnSurface
  std::vector<std::pair<int, int>> bandTiles;  // the tiles of each band, first and end
  std::vector<SDL_Rect> puts;      // the parts of the window put after it: the bands, joined
  bool everything = false;         // the last DrawOnSurface drew the whole window
  std::vector<uint32_t> staging;   // a whole window, for surfaces that are not 32-bit
  SDL_Surface* surface = nullptr;  // the surface drawn on
  ShmPut* shm = nullptr;          // the pixels put by us on an X server; null: SDL's window surface
  WaylandPut* wayland = nullptr;  // the pixels handed by us to a Wayland compositor
  bool everythingWhenReady = false;  // a present that had to wait is owed the whole window
  bool tooLargeSaid = false;
  PresentTimes times;
};

// The renderer path's work for one frame, `rgb` being the frame in 0xRRGGBB.
void PresentWithRenderer(SdlPlatform& p, const std::vector<uint32_t>& rgb, int width, int height);
// Draws the frame with `renderer` into an output of outWidth x outHeight, as the window shows it
// (used by the window, and by tests on a software renderer).
bool DrawWithRenderer(SDL_Renderer* renderer, SDL_Texture*& texture, int& textureWidth,
                      int& textureHeight, const std::vector<uint32_t>& rgb, int width, int height,
                      int outWidth, int outHeight);
// Whether the surface path can present now (`force`: the window has to be drawn again at once);
// when not, the frame waits and the presenter is asked again (a frame event) once it can.
bool SurfaceReadyToPresent(SurfacePresenter& s, bool force);
// The surface path's work for one frame; `everything` after what may have spoilt the window's
// pixels (an expose, a restore, a new size). On an X server with shared memory the pixels are
// put by us (shm_put.h), on a Wayland compositor handed over by us (wayland_put.h), otherwise
// through SDL's window surface.
void PresentOnSurface(SDL_Window* window, SurfacePresenter& s, const Frame& frame, bool everything);
// Scales the frame into `surface` (any format), as the window surface shows it: only the rows
// that look different from the frame drawn before on the same surface, unless `everything`.
// Says in s.bands (or s.everything) which part of the surface it drew.
bool DrawOnSurface(SurfacePresenter& s, SDL_Surface* surface, const Frame& frame,
                   bool everything = false);

// Says once, until a window of a drawable size comes, that the window is too large to draw.
void SayWindowTooLarge(bool& said, int width, int height);

// Picks and sets up the path for the window just opened; false when neither can show anything.
bool CreatePresenter(SdlPlatform& p);
// A window event that may need the frame again (shown, restored, exposed, resized).
void PresentOnWindowEvent(SdlPlatform& p, const SDL_WindowEvent& event);

}  // namespace merry
