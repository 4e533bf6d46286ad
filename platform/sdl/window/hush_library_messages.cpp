// Quiet library probes. The hooks go into the libraries SDL itself loaded, found by name, as the
// display's I/O error handler does: the launcher links neither library.
#include "platform/sdl/window/hush_library_messages.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace merry {

namespace {

// A function of a library already in the process, or null.
void* LoadedSymbol(const char* library, const char* symbol) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* found = dlsym(handle, symbol);
  dlclose(handle);  // the library stays loaded: SDL holds it
  return found;
}

// ALSA's error handler: file, line, function, error number, then a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler);

void DropAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                   const char* /*format*/, ...) {}

// Wayland's log handler; it has no default to put back, so it stays and forwards when not hushed.
using WaylandLogHandler = void (*)(const char*, va_list);
using SetWaylandLogHandler = void (*)(WaylandLogHandler);

std::atomic<bool> waylandHushed{false};

void WaylandLog(const char* format, va_list arguments) {
  if (!waylandHushed.load()) std::vfprintf(stderr, format, arguments);
}

}  // namespace

void HushSoundLibraryMessages(bool hushed) {
  auto set = reinterpret_cast<SetAlsaErrorHandler>(
      LoadedSymbol("libasound.so.2", "snd_lib_error_set_handler"));
  if (set != nullptr) set(hushed ? DropAlsaError : nullptr);  // null: ALSA's own printing
}

void HushDisplayLibraryMessages(bool hushed) {
  waylandHushed.store(hushed);
  static bool installed = false;
  if (installed) return;
  auto set = reinterpret_cast<SetWaylandLogHandler>(
      LoadedSymbol("libwayland-client.so.0", "wl_log_set_handler_client"));
  if (set == nullptr) return;
  set(WaylandLog);
  installed = true;
}

}  // namespace merry
