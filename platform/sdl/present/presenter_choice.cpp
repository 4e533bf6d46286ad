// Which path presents: decided from cheap clues before any OpenGL context exists, since making
// one is where a software rasterizer spends the start-up time and the memory; then checked once
// more on the renderer itself.
#include <SDL_syswm.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/sdl/present/presenter.h"
#include "platform/sdl/sdl_platform.h"

namespace merry {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return text;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Whether the X server offers direct rendering; without it OpenGL is software or indirect (Xvfb,
// VNC servers, plain framebuffer drivers). Asked through the X library SDL has loaded already.
bool XServerRendersDirectly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return true;
  // Xlib's display, not the console's.
  using QueryExtension = int (*)(::Display*, const char*, int*, int*, int*);
  const auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(library, "XQueryExtension"));
  bool direct = true;
  if (query != nullptr) {
    int opcode = 0, event = 0, error = 0;
    direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
             query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
  }
  SDL_UnloadObject(library);
  return direct;
#else
  (void)window;
  return true;
#endif
}

PresenterClues GatherClues(SDL_Window* window) {
  PresenterClues clues;
  clues.framebufferAcceleration = Environment(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  clues.renderDriver = Environment(SDL_HINT_RENDER_DRIVER);
  clues.libglAlwaysSoftware = Environment("LIBGL_ALWAYS_SOFTWARE");
  clues.galliumDriver = Environment("GALLIUM_DRIVER");
#if defined(__linux__)
  clues.renderNodeKnown = true;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", failed)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) clues.renderNode = true;
  }
#endif
  const char* driver = SDL_GetCurrentVideoDriver();
  clues.x11 = driver != nullptr && std::string(driver) == "x11";
  if (clues.x11) clues.x11DirectRendering = XServerRendersDirectly(window);
  return clues;
}

bool CreateRenderer(SdlPlatform& p) {
  p.renderer =
      SDL_CreateRenderer(p.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (p.renderer == nullptr) p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_SOFTWARE);
  return p.renderer != nullptr;
}

// The renderer's OpenGL, asked what it runs on.
bool RendererIsSoftwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return false;
  if (std::string(info.name).rfind("opengl", 0) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* name = getString(kGlRenderer);
  return name != nullptr && SoftwareGlRenderer(reinterpret_cast<const char*>(name));
}

// The Wayland put, ready again after a frame had to wait.
void AskForPresent(void* context) {
  auto& p = *static_cast<SdlPlatform*>(context);
  if (!p.presentPending.exchange(true)) PushSdlEvent(p, kFrameEvent);
}

bool OpenSurface(SdlPlatform& p) {
  // Without this SDL would back the surface with an OpenGL texture, as costly as the renderer;
  // a user's SDL_FRAMEBUFFER_ACCELERATION still wins over it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // On an X server the pixels are put by us, so that no frame waits for the X server's answer;
  // SDL's window surface is then never made. On a Wayland compositor they are handed over by us,
  // SDL's driver having no window surface at all. MERRY_SDL_WINDOW_SURFACE=1 keeps SDL's way
  // (to compare): its window surface, or on Wayland its renderer.
  const std::string driver =
      SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  const bool ours = Lower(Environment("MERRY_SDL_WINDOW_SURFACE")) != "1";
  if (!ours && (driver == "x11" || driver == "wayland")) {
    std::fprintf(stderr,
                 "merry20: the window's pixels go through SDL's %s: "
                 "MERRY_SDL_WINDOW_SURFACE=1 asks for it\n",
                 driver == "x11" ? "window surface" : "renderer");
  }
  if (driver == "x11" && ours) {
    p.surface.shm = OpenShmPut(p.window);
    if (p.surface.shm != nullptr) return true;
  }
  if (driver == "wayland") {
    if (!ours) return false;
    p.surface.wayland = OpenWaylandPut(p.window, AskForPresent, &p);
    return p.surface.wayland != nullptr;
  }
  return SDL_GetWindowSurface(p.window) != nullptr;
}

}  // namespace

bool PathForcedByUser(const PresenterClues& clues) {
  return !clues.framebufferAcceleration.empty() || !clues.renderDriver.empty();
}

PresentPath ChoosePresentPath(const PresenterClues& clues) {
  const std::string acceleration = Lower(clues.framebufferAcceleration);
  if (!acceleration.empty()) {
    return acceleration == "0" || acceleration == "false" || acceleration == "software"
               ? PresentPath::kSurface
               : PresentPath::kRenderer;
  }
  if (!clues.renderDriver.empty()) return PresentPath::kRenderer;
  const std::string software = Lower(clues.libglAlwaysSoftware);
  if (!software.empty() && software != "0" && software != "false") return PresentPath::kSurface;
  const std::string gallium = Lower(clues.galliumDriver);
  if (gallium == "llvmpipe" || gallium == "softpipe" || gallium == "swr") {
    return PresentPath::kSurface;
  }
  if (clues.renderNodeKnown && !clues.renderNode) return PresentPath::kSurface;
  if (clues.x11 && !clues.x11DirectRendering) return PresentPath::kSurface;
  return PresentPath::kRenderer;
}

bool SoftwareGlRenderer(const std::string& glRenderer) {
  const std::string name = Lower(glRenderer);
  return Contains(name, "llvmpipe") || Contains(name, "softpipe") ||
         Contains(name, "software rasterizer") || Contains(name, "swrast") ||
         name.rfind("swr", 0) == 0;
}

bool CreatePresenter(SdlPlatform& p) {
  const PresenterClues clues = GatherClues(p.window);
  if (ChoosePresentPath(clues) == PresentPath::kRenderer && CreateRenderer(p)) {
    if (PathForcedByUser(clues) || !RendererIsSoftwareGl(p.renderer)) {
      p.path = PresentPath::kRenderer;
      return true;
    }
    DestroyPresenter(p);  // OpenGL turned out to be software: the surface costs far less
  }
  if (OpenSurface(p)) {
    p.path = PresentPath::kSurface;
    p.surface.times.wanted = std::getenv("MERRY_PRESENT_TIMES") != nullptr;
    return true;
  }
  // A video driver without a window surface of its own: the renderer is the only way.
  p.path = PresentPath::kRenderer;
  return p.renderer != nullptr || CreateRenderer(p);
}

}  // namespace merry
