/*
 * Loads the library and resolves its entry point in the constructor, so an existing object holds a
 * usable entry point until its destructor unloads the module. The entry point and whatever the
 * plugin registered through it are invalid after that.
 */
#include "host/substitute/plugin_library.h"

#include "host/substitute/script_host.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tinct::host {

#ifdef _WIN32

PluginLibrary::PluginLibrary(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    throw LoadError("cannot load plugin \"" + path + "\" (Windows error " +
                    std::to_string(GetLastError()) + ")");
  }
  FARPROC proc = GetProcAddress(module, kEntryPointName);
  if (!proc) {
    // The destructor does not run for an object whose constructor throws, so the module is
    // released here.
    FreeLibrary(module);
    throw LoadError("\"" + path + "\" is not a plugin: no entry point " + kEntryPointName);
  }
  handle = module;
  entry = reinterpret_cast<PluginInit2>(reinterpret_cast<void*>(proc));
}

PluginLibrary::~PluginLibrary() { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

PluginLibrary::PluginLibrary(const std::string& path) {
  // RTLD_LOCAL: a plugin's symbols never satisfy another plugin's references.
  handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may return null, which must not be appended to a string.
    const char* why = dlerror();
    throw LoadError("cannot load plugin \"" + path + "\": " + (why ? why : "unknown error"));
  }
  void* symbol = dlsym(handle, kEntryPointName);
  if (!symbol) {
    // As on Windows, the throwing constructor must close the handle itself.
    dlclose(handle);
    throw LoadError("\"" + path + "\" is not a plugin: no entry point " + kEntryPointName);
  }
  entry = reinterpret_cast<PluginInit2>(symbol);
}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

#endif

}  // namespace tinct::host
