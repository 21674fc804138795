// The substitute host's frames: allocated with an aligned pitch, adopted from pixels it does not
// own, made writable as the host does, and taken back when nobody holds them.
#pragma once

#include "host/interface/clip_object.h"
#include "host/interface/host_interface.h"

namespace tinct::host {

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
PVideoFrame AdoptPixels(BYTE* data, int dataSize, int pitch, int rowSize, int height,
                        ReleasePixels release, void* owner);
// The owner AdoptPixels was given for this frame's pixels, if they were adopted with `release`;
// else null.
void* PixelOwner(const PVideoFrame& frame, ReleasePixels release);
// Frames are taken back whenever a new one is made; this does it now (before checking for leaks,
// or before freeing what adopted pixels came from).
void RecycleFrames();

// What the host's MakeWritable does: a shared frame is replaced by a copy (whole rows, padding
// included); an exclusively held one stays. Returns true when it copied.
bool MakeFrameWritable(PVideoFrame* frame);

}  // namespace tinct::host
