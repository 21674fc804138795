/*
 * Keeps a table of frame records and hands each out again once both of its counts are back at 0.
 * NewFrameRecord picks or makes a record, grows its buffer if needed, paints the guard bands and
 * resets the geometry; NewFrame wraps that in a counting handle. The other functions check the
 * bands or walk the table to recognise frames and report those still held. Records are not freed,
 * so a frame's address stays readable but may later stand for another frame.
 */
#include "host_frames.h"

#include "guarded_calls.h"

namespace msvc_host {
namespace {

struct Entry {
  VideoFrame frame;
  VideoFrameBuffer buffer;
  void* raw;
  unsigned capacity;  // bytes usable from buffer.data
};

constexpr int kMaxEntries = 1024;
Entry* g_entries[kMaxEntries];
int g_entryCount = 0;

bool Released(const Entry& e) { return e.frame.refcount == 0 && e.buffer.refcount == 0; }

void Allocate(Entry& e, unsigned size) {
  free(e.raw);
  e.raw = malloc(size + 15);
  if (!e.raw) Abort("out of memory for a frame of %u bytes", size);
  // Rounds up to a multiple of 16, which the 15 spare bytes allow for: raw 0x1004 gives 0x1010.
  // The guard band is 32 bytes, so the first row is aligned too.
  e.buffer.data = reinterpret_cast<BYTE*>((reinterpret_cast<unsigned>(e.raw) + 15) & ~15u);
  e.capacity = size;
}

}  // namespace

int HostPitch(int rowSize, int align) {
  if (align < 16) align = 16;
  // With an alignment of 16, 100 bytes give 112 + 16 = 128, and 96 give 96 + 16 = 112.
  return (rowSize + align - 1) / align * align + 16;
}

VideoFrame* NewFrameRecord(int rowSize, int height, int align) {
  const int pitch = HostPitch(rowSize, align);
  const unsigned size =
      2 * kGuardBytes + static_cast<unsigned>(pitch) * static_cast<unsigned>(height);
  Entry* entry = nullptr;
  // A released record big enough, else any released one (given a bigger buffer), else a new one.
  for (int i = 0; i < g_entryCount && !entry; ++i)
    if (Released(*g_entries[i]) && g_entries[i]->capacity >= size) entry = g_entries[i];
  for (int i = 0; i < g_entryCount && !entry; ++i)
    if (Released(*g_entries[i])) entry = g_entries[i];
  if (!entry) {
    if (g_entryCount == kMaxEntries) Abort("more than %d frames held at once", kMaxEntries);
    entry = static_cast<Entry*>(malloc(sizeof(Entry)));
    if (!entry) Abort("out of memory for a frame record");
    // A null raw suits the free in Allocate, and a capacity of 0 forces the first allocation
    // below.
    memset(entry, 0, sizeof(Entry));
    g_entries[g_entryCount++] = entry;
  }
  if (entry->capacity < size) Allocate(*entry, size);

  VideoFrameBuffer& b = entry->buffer;
  // This request's size, not the capacity: GuardsIntact finds the rear band from it when a larger
  // buffer is reused.
  b.data_size = static_cast<int>(size);
  b.refcount = 1;  // held by the record
  memset(b.data, kGuardByte, kGuardBytes);
  memset(b.data + size - kGuardBytes, kGuardByte, kGuardBytes);

  VideoFrame& f = entry->frame;
  f.refcount = 0;
  f.vfb = &b;
  f.offset = kGuardBytes;
  f.pitch = pitch;
  f.row_size = rowSize;
  f.height = height;
  f.offsetU = f.offsetV = f.pitchUV = 0;
  return &f;
}

PVideoFrame NewFrame(int rowSize, int height, int align) {
  return PVideoFrame(NewFrameRecord(rowSize, height, align));
}

// Compares addresses without reading through the pointer, so a foreign one can be tested.
bool IsHostFrame(const VideoFrame* frame) {
  for (int i = 0; i < g_entryCount; ++i)
    if (&g_entries[i]->frame == frame) return true;
  return false;
}

bool GuardsIntact(const VideoFrame* frame) {
  const VideoFrameBuffer* b = frame->vfb;
  for (int i = 0; i < kGuardBytes; ++i)
    if (b->data[i] != kGuardByte || b->data[b->data_size - 1 - i] != kGuardByte) return false;
  return true;
}

int FramesStillCounted() {
  int counted = 0;
  for (int i = 0; i < g_entryCount; ++i) counted += !Released(*g_entries[i]);
  return counted;
}

void ReportFramesStillCounted(const char* when) {
  for (int i = 0; i < g_entryCount; ++i) {
    const Entry& e = *g_entries[i];
    if (!Released(e))
      Fail("%s: frame record %d still counted (frame refcount %ld, buffer refcount %ld)", when, i,
           e.frame.refcount, e.buffer.refcount);
  }
}

}  // namespace msvc_host
