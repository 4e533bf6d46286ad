// Asks the X server whether it offers direct rendering. Apart from the rest of the window code:
// the X library's names clash with the console's.
#include <SDL.h>
#include <SDL_syswm.h>

namespace merry {

// Whether the X server offers direct rendering; without it OpenGL is software or indirect (Xvfb,
// VNC servers, plain framebuffer drivers). Asked through the X library SDL has loaded already.
bool XServerRendersDirectly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  void* library = SDL_LoadObject("libX11.so.6");
  if (library == nullptr) return true;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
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

}  // namespace merry
