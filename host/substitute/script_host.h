// A substitute frame server: loads plugins as real shared libraries, records what they register,
// binds script arguments through the registered parameter strings and calls the plugin, and
// provides source clips and frames. Used by the CLI and by the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/interface/clip_object.h"
#include "host/interface/host_interface.h"
#include "host/substitute/parameter_string.h"

namespace tinct::host {

// A script error: raised by the plugin through ThrowError (text verbatim) or by the host's own binding.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The plugin could not be loaded: file missing, not a shared library, no entry point.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FunctionInfo {
  std::string name;
  std::string params;                 // the registered parameter string
  std::vector<Parameter> parameters;  // what it declares
};

struct NamedArg {
  std::string name;
  AVSValue value;
};

// How ThrowError leaves the plugin. kException throws a C++ exception through the plugin's frames
// (destructors run). kDiscardFrames jumps straight back to Invoke without running any destructor in
// between, as a host built with another compiler behaves towards a plugin; it is the only way out
// of a Win32 DLL built here, and on Linux it shows that a script error leaks nothing even then.
enum class ErrorUnwinding { kException, kDiscardFrames };

#ifdef _WIN32
constexpr ErrorUnwinding kNativeErrorUnwinding = ErrorUnwinding::kDiscardFrames;
#else
constexpr ErrorUnwinding kNativeErrorUnwinding = ErrorUnwinding::kException;
#endif

class ScriptHost {
 public:
  explicit ScriptHost(ErrorUnwinding unwinding = kNativeErrorUnwinding);
  ~ScriptHost();  // releases everything, then unloads plugins: drop clips from Invoke first
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // dlopen/LoadLibrary, find + call the entry point; throws LoadError.
  void LoadPlugin(const std::string& path);
  // Registrations, in order.
  std::vector<FunctionInfo> Functions() const;
  // The function Invoke calls for `name`, letter case aside: its latest registration. False if none.
  bool Find(const std::string& name, FunctionInfo* out) const;
  // Binds positional + named arguments through the parameter string, calls the creation
  // callback, returns its result. Throws ScriptError for an unknown function and plugin script
  // errors, BindError (bind_arguments.h) for arguments the parameters do not take. Strings passed in need only live for the call.
  AVSValue Invoke(const std::string& name, const std::vector<AVSValue>& positional,
                  const std::vector<NamedArg>& named = {});
  // Thread-safe: frames may be requested from many threads.
  IScriptEnvironment* Environment();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Allocates a frame for vi with aligned pitch > rowSize (counted handle, exclusively held).
PVideoFrame NewFrame(const VideoInfo& vi);
// A frame of the given geometry (rowSize bytes of pixels per row); pitch aligned and larger.
PVideoFrame NewFrame(int rowSize, int height);
// Pitch NewFrame uses for a row of rowSize bytes: a multiple of kFrameAlign, always larger.
int FramePitch(int rowSize);
constexpr int kFrameAlign = 32;

// Pixels the host does not own, handed over as a frame (pitch > 0, top row first); `release(owner)`
// runs once nobody holds the frame any more, when the host next takes frames back.
typedef void (*ReleasePixels)(void* owner);
PVideoFrame AdoptPixels(BYTE* data, int dataSize, int pitch, int rowSize, int height, ReleasePixels release,
                        void* owner);
// The owner AdoptPixels was given for this frame's pixels, if they were adopted with `release`; else null.
void* PixelOwner(const PVideoFrame& frame, ReleasePixels release);
// Frames are taken back whenever a new one is made; this does it now (before checking for leaks,
// or before freeing what adopted pixels came from).
void RecycleFrames();

// What the host's MakeWritable does: a shared frame is replaced by a copy (whole rows, padding
// included); an exclusively held one stays. Returns true when it copied.
bool MakeFrameWritable(PVideoFrame* frame);

// A source clip whose frame n is whatever `produce` returns (the CLI hands over decoded frames
// this way; a frame returned exclusively held lets MakeWritable work in place). Must be callable
// from several threads. Audio is silence, parity false.
PClip MakeCallbackClip(const VideoInfo& vi, std::function<PVideoFrame(int n)> produce);

struct MemoryClipOptions {
  uint32_t seed = 1;
  // Keep every frame and hand out shared references to it, as a cache would; otherwise each
  // request gets a fresh, exclusively held frame.
  bool shareFrames = false;
};

// An in-memory source of the given VideoInfo (RGB24, RGB32, YUY2) with deterministic frame
// content (padding bytes included), pitch aligned and larger than rowSize, and deterministic
// audio and parity to pass through. Same seed, same bytes, on every platform.
PClip MakeMemoryClip(const VideoInfo& vi, const MemoryClipOptions& options = {});

// The bytes MakeMemoryClip produces: frame content, and the audio byte at a byte offset.
uint8_t MemoryClipFrameByte(uint32_t seed, int frame, int64_t offset);
uint8_t MemoryClipAudioByte(uint32_t seed, int64_t byteOffset);
bool MemoryClipParity(uint32_t seed, int frame);

// A VideoInfo for a clip without audio.
VideoInfo MakeVideoInfo(int width, int height, int pixelType, int numFrames,
                        unsigned fpsNumerator = 25, unsigned fpsDenominator = 1);

}  // namespace tinct::host
