// Frames as the host makes them: records and buffers it owns and recycles, which plugins only
// count and write through. Rows start behind a guard band that nobody may write.
#pragma once

#include "host_abi.h"

namespace msvc_host {

constexpr int kGuardBytes = 32;  // before the first row and after the last; the frame's offset
constexpr BYTE kGuardByte = 0xA5;

// Pitch of a row of rowSize bytes: rounded up to the alignment (at least 16), plus 16, so the
// pitch is always larger than the row and the padding shows.
int HostPitch(int rowSize, int align);

// A frame of the given geometry, not yet held: refcount 0, its buffer counted once by it. A
// released record (both counts 0) is reused. Contents undefined.
VideoFrame* NewFrameRecord(int rowSize, int height, int align);
PVideoFrame NewFrame(int rowSize, int height, int align = 16);

bool IsHostFrame(const VideoFrame* frame);
bool GuardsIntact(const VideoFrame* frame);
// Frame records or buffers still counted (not back at 0).
int FramesStillCounted();
// Fails the case once for each of them.
void ReportFramesStillCounted(const char* when);

}  // namespace msvc_host
