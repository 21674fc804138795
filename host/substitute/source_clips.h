// Source clips of the substitute host: one whose frames a callback produces (the CLI's decoded
// frames), and an in-memory one with deterministic content (the tests').
#pragma once

#include <cstdint>
#include <functional>

#include "host/interface/clip_object.h"
#include "host/interface/host_interface.h"

namespace tinct::host {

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
