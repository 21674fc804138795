// A plugin as a shared library loaded at run time: dlopen/dlsym on Linux,
// LoadLibraryA/GetProcAddress on Win32.
#pragma once

#include <string>

#include "host/interface/host_interface.h"

namespace tinct::host {

// The plugin's exported entry point.
typedef const char*(AVSC_CC* PluginInit2)(IScriptEnvironment* env);

// Name the entry point is exported under: the decorated standard-call name on Win32; on Linux
// a name of tinct's own, since AvisynthPluginInit2 there means GCC's C++ ABI to AviSynth+.
#ifdef _WIN32
constexpr const char* kEntryPointName = "_AvisynthPluginInit2@4";
#else
constexpr const char* kEntryPointName = "tinct_substitute_host_init";
#endif

class PluginLibrary {
 public:
  // Loads the library and finds the entry point; throws LoadError. A path without a slash is
  // the file of that name in the current folder (on Linux), never one on the library path.
  explicit PluginLibrary(const std::string& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  PluginInit2 EntryPoint() const { return entry; }

 private:
  void* handle = nullptr;
  PluginInit2 entry = nullptr;
};

}  // namespace tinct::host
