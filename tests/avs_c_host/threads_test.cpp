// One filter instance serving frames to several threads at once, as AviSynth+ does for an
// MT_NICE_FILTER under Prefetch(N): every frame equals the one served alone.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

TEST(CThreads, FramesFromFourThreadsEqualFramesServedAlone) {
  constexpr int kFrames = 24, kThreads = 4, kWidth = 61, kHeight = 9;
  for (const Format& format : {kAcceptedFormats[1], kAcceptedFormats[3]}) {
    Session s;
    AVS_Value r = s.Invoke("Tinctora", s.Source(format.pixelType, kWidth, kHeight, kFrames),
                           {Int(33), Float(1.4f), Float(0.1f), Float(0.8f), String("lightness")});
    AVS_Clip* clip = ClipOf(r);
    ASSERT_NE(clip, nullptr);
    std::vector<Pixels> alone(kFrames);
    for (int n = 0; n < kFrames; ++n) {
      AVS_VideoFrame* f = avs_get_frame(clip, n);
      alone[n] = ReadFrame(f, format.pixelType);
      avs_release_video_frame(f);
    }
    std::vector<Pixels> shared(kFrames * kThreads);
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        // Each thread takes frames in its own order over the whole clip.
        for (int i; (i = next++) < kFrames * kThreads;) {
          const int n = (i * 7) % kFrames;
          AVS_VideoFrame* f = avs_get_frame(clip, n);
          if (f) shared[i] = ReadFrame(f, format.pixelType);
          avs_release_video_frame(f);
        }
      });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < kFrames * kThreads; ++i)
      EXPECT_EQ(shared[i], alone[(i * 7) % kFrames]) << i;
    avs_release_value(r);
  }
  EXPECT_EQ(standin_live_frames(), 0);
}

}  // namespace
}  // namespace tinct::avs_c_test
