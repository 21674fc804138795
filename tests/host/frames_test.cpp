/*
 * Checks the memory behind the host's video frames and the clips that hand them out. A frame may
 * be written only while a single handle holds it, so most tests count references, share a frame
 * and then see whether MakeFrameWritable copies it or leaves it alone. Pixels borrowed from an
 * outside owner must be given back exactly once, after the last handle is gone and RecycleFrames
 * has run. The clip tests then rely on the same counts to tell fresh frames from shared ones, and
 * compare whole buffers to show that content is repeatable.
 */
#include "host/substitute/frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/substitute/source_clips.h"

namespace {

using namespace tinct::host;

// Takes pitch times height bytes, so the padding after each row is compared as well as the pixels.
// It reads through GetReadPtr because GetWritePtr gives null for a shared frame.
std::vector<BYTE> Bytes(const PVideoFrame& f) {
  const BYTE* p = f->GetReadPtr();
  return std::vector<BYTE>(p, p + static_cast<size_t>(f->GetPitch()) * f->GetHeight());
}

TEST(NewFrame, PitchIsAlignedAndLargerThanTheRow) {
  struct Case {
    int width;
    int pixelType;
    int rowSize;
  };
  // Row sizes are width times bytes per pixel: 11 * 3 = 33 for BGR24, 7 * 2 = 14 for YUY2. Width 0
  // is included because its pitch must still be above zero.
  const Case cases[] = {{1, CS_BGR24, 3},   {32, CS_BGR32, 128},   {8, CS_BGR32, 32},
                        {11, CS_BGR24, 33}, {640, CS_BGR24, 1920}, {7, CS_YUY2, 14},
                        {0, CS_BGR32, 0}};
  for (const Case& c : cases) {
    const PVideoFrame f = NewFrame(MakeVideoInfo(c.width, 3, c.pixelType, 1));
    SCOPED_TRACE(c.width);
    EXPECT_EQ(f->GetRowSize(), c.rowSize);
    EXPECT_EQ(f->GetHeight(), 3);
    // Strictly greater: a row that already ends on an aligned boundary gets padding too, so code
    // that takes the pitch for the row size shows up.
    EXPECT_GT(f->GetPitch(), f->GetRowSize());
    EXPECT_EQ(f->GetPitch() % kFrameAlign, 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->GetReadPtr()) % kFrameAlign, 0u);
    EXPECT_TRUE(f->IsWritable());
    EXPECT_NE(f->GetWritePtr(), nullptr);
  }
}

TEST(MakeWritable, LeavesAnExclusiveFrameInPlace) {
  PVideoFrame f = NewFrame(MakeVideoInfo(5, 4, CS_BGR24, 1));
  VideoFrame* before = f.get();
  // False means no copy was needed; the handle still points at the same frame.
  EXPECT_FALSE(MakeFrameWritable(&f));
  EXPECT_EQ(f.get(), before);
}

TEST(MakeWritable, CopiesASharedFrameWholeAndLeavesTheOriginal) {
  // The true asks for shared frames: the clip keeps its own handle to what it returns, so even a
  // single caller cannot write to it.
  const PClip clip = MakeMemoryClip(MakeVideoInfo(5, 4, CS_BGR32, 2), {3, true});
  const PVideoFrame original = clip->GetFrame(1, nullptr);
  const std::vector<BYTE> originalBytes = Bytes(original);
  PVideoFrame f = original;
  EXPECT_FALSE(f->IsWritable());
  EXPECT_EQ(f->GetWritePtr(), nullptr);  // shared frames cannot be written
  EXPECT_TRUE(MakeFrameWritable(&f));
  ASSERT_NE(f.get(), original.get());
  EXPECT_TRUE(f->IsWritable());
  EXPECT_EQ(f->GetPitch(), original->GetPitch());
  EXPECT_EQ(f->GetRowSize(), original->GetRowSize());
  EXPECT_EQ(Bytes(f), originalBytes);  // padding too
  std::memset(f->GetWritePtr(), 0, 4);
  EXPECT_EQ(Bytes(original), originalBytes);
  // Making f writable gave up its hold on the original, taking the count from three back to two.
  EXPECT_EQ(original->RefCount(), 2);  // ours and the clip's
}

TEST(Frames, CountsFollowTheHostsRecordsAndWritesBumpTheSequenceNumber) {
  PVideoFrame f = NewFrame(MakeVideoInfo(4, 2, CS_BGR32, 1));
  // A bare pointer that adds no count; it stays valid because f holds the frame throughout.
  VideoFrameBuffer* buffer = f->vfb;
  EXPECT_EQ(f->RefCount(), 1);
  EXPECT_EQ(buffer->refcount, 1);
  const AvsCount sequence = buffer->sequence_number;
  ASSERT_NE(f->GetWritePtr(), nullptr);
  // Asking for the write pointer is what counts as a write, whether or not a byte is changed.
  EXPECT_EQ(buffer->sequence_number, sequence + 1);
  {
    const PVideoFrame second = f;
    EXPECT_EQ(f->RefCount(), 2);
    EXPECT_EQ(f->GetWritePtr(), nullptr);
    EXPECT_EQ(buffer->sequence_number, sequence + 1);  // no write, no bump
  }
  EXPECT_EQ(f->RefCount(), 1);
  EXPECT_EQ(buffer->refcount, 1);
}

// Adopted pixels go back to their owner once nobody holds the frame, and not before.
TEST(Frames, AdoptedPixelsAreReleasedOnceWhenTheFrameIsFree) {
  // The 64 bytes are exactly four rows at a pitch of 16, of which 12 bytes are pixels.
  struct Owner {
    int released = 0;
    BYTE pixels[64] = {};
  } owner;
  const ReleasePixels release = [](void* o) { ++static_cast<Owner*>(o)->released; };
  PVideoFrame f = AdoptPixels(owner.pixels, sizeof owner.pixels, 16, 12, 4, release, &owner);
  EXPECT_EQ(f->GetReadPtr(), owner.pixels);
  EXPECT_EQ(f->GetPitch(), 16);
  EXPECT_EQ(PixelOwner(f, release), &owner);
  // The release function identifies the kind of owner: with a different one the answer is null, so
  // a caller never casts another owner's pointer to its own type.
  EXPECT_EQ(PixelOwner(f, [](void*) {}), nullptr);
  EXPECT_EQ(PixelOwner(NewFrame(12, 4), release), nullptr);
  PVideoFrame copy = f;
  EXPECT_TRUE(MakeFrameWritable(&copy));  // shared: copied into the host's own memory
  EXPECT_EQ(PixelOwner(copy, release), nullptr);
  PVideoFrame held = f;
  // One of two handles is dropped, so recycling must leave the pixels with the frame that held
  // still refers to.
  f = PVideoFrame();
  RecycleFrames();
  EXPECT_EQ(owner.released, 0);
  held = PVideoFrame();
  RecycleFrames();
  EXPECT_EQ(owner.released, 1);
  // The copy lives in other memory, so freeing it must not release the owner a second time.
  copy = PVideoFrame();
  RecycleFrames();
  EXPECT_EQ(owner.released, 1);
}

TEST(MemoryClip, FramesAreDeterministicFreshOrShared) {
  const VideoInfo vi = MakeVideoInfo(9, 5, CS_BGR24, 3);
  const PClip fresh = MakeMemoryClip(vi, {7, false});
  const PClip shared = MakeMemoryClip(vi, {7, true});
  const PClip other = MakeMemoryClip(vi, {8, false});
  for (int n = 0; n < 3; ++n) {
    const PVideoFrame a = fresh->GetFrame(n, nullptr);
    const PVideoFrame b = fresh->GetFrame(n, nullptr);
    const PVideoFrame s = shared->GetFrame(n, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->RefCount(), 1);
    // One count is the caller's and one the clip's, while a fresh frame has just the caller's.
    EXPECT_EQ(s->RefCount(), 2);
    EXPECT_EQ(Bytes(a), Bytes(b));
    EXPECT_EQ(Bytes(a), Bytes(s));
    EXPECT_NE(Bytes(a), Bytes(other->GetFrame(n, nullptr)));
    EXPECT_EQ(a->GetReadPtr()[4], MemoryClipFrameByte(7, n, 4));
  }
  EXPECT_NE(Bytes(fresh->GetFrame(0, nullptr)), Bytes(fresh->GetFrame(1, nullptr)));
  // Frame numbers outside the clip give its first or last frame.
  EXPECT_EQ(Bytes(fresh->GetFrame(-4, nullptr)), Bytes(fresh->GetFrame(0, nullptr)));
  EXPECT_EQ(Bytes(fresh->GetFrame(99, nullptr)), Bytes(fresh->GetFrame(2, nullptr)));
}

TEST(MemoryClip, AudioAndParityAreDeterministic) {
  VideoInfo vi = MakeVideoInfo(4, 4, CS_BGR32, 10);
  vi.audio_samples_per_second = 48000;
  vi.sample_type = SAMPLE_INT16;
  vi.nchannels = 2;
  vi.num_audio_samples = 19200;
  const PClip clip = MakeMemoryClip(vi, {5, false});
  EXPECT_EQ(clip->GetVideoInfo().BytesPerAudioSample(), 4);
  // Ten samples of 4 bytes, and two for the part, each with one guard byte at the end to catch a
  // write past the requested count.
  std::vector<uint8_t> whole(40 + 1, 0xEE), part(8 + 1, 0xEE);
  clip->GetAudio(whole.data(), 100, 10, nullptr);
  clip->GetAudio(part.data(), 108, 2, nullptr);
  EXPECT_EQ(whole.back(), 0xEE);  // exactly count samples written
  EXPECT_EQ(part.back(), 0xEE);
  // Sample 108 is 8 samples after 100, so the part must match the whole from byte 8 * 4 = 32.
  EXPECT_TRUE(std::equal(part.begin(), part.end() - 1, whole.begin() + 32));
  int topFirst = 0;
  for (int n = 0; n < 10; ++n) topFirst += clip->GetParity(n);
  // Parity has to vary from frame to frame: a clip with the same answer for all ten could not show
  // that parity is passed on per frame.
  EXPECT_GT(topFirst, 0);
  EXPECT_LT(topFirst, 10);
}

TEST(CallbackClip, HandsOverWhatTheCallbackProduces) {
  const VideoInfo vi = MakeVideoInfo(3, 2, CS_BGR32, 4);
  VideoFrame* made = nullptr;
  const PClip clip = MakeCallbackClip(vi, [&](int n) {
    PVideoFrame f = NewFrame(vi);
    f->GetWritePtr()[0] = static_cast<BYTE>(n);
    made = f.get();
    return f;
  });
  const PVideoFrame f = clip->GetFrame(3, nullptr);
  EXPECT_EQ(f.get(), made);
  EXPECT_EQ(f->GetReadPtr()[0], 3);
  // Holds only if the clip kept no handle of its own to the frame it passed on.
  EXPECT_TRUE(f->IsWritable());
  EXPECT_EQ(clip->GetVideoInfo().width, 3);
}

}  // namespace
