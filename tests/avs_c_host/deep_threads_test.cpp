// One deep filter instance serving frames to several threads at once, as AviSynth+ does for an
// MT_NICE_FILTER under Prefetch(N): every frame equals the one served alone.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

class CDeepThreads : public ::testing::TestWithParam<Format> {};

TEST_P(CDeepThreads, FramesFromFourThreadsEqualFramesServedAlone) {
  constexpr int kFrames = 24, kThreads = 4, kWidth = 613, kHeight = 3;  // past one core chunk
  const Format format = GetParam();
  Session s;
  AVS_Value r = s.Invoke("Tinctora", s.DeepSource(format.pixelType, kWidth, kHeight, kFrames),
                         {Int(33), Float(1.4f), Int(9), Float(0.8f), String("lightness")});
  AVS_Clip* clip = ClipOf(r);
  ASSERT_NE(clip, nullptr);
  std::vector<Planes> alone(kFrames);
  for (int n = 0; n < kFrames; ++n) {
    AVS_VideoFrame* f = avs_get_frame(clip, n);
    ASSERT_NE(f, nullptr);
    alone[n] = ReadPlanes(f, format.pixelType);
    avs_release_video_frame(f);
  }
  std::vector<Planes> shared(kFrames * kThreads);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      // Each thread takes frames in its own order over the whole clip.
      for (int i; (i = next++) < kFrames * kThreads;) {
        const int n = (i * 7) % kFrames;
        AVS_VideoFrame* f = avs_get_frame(clip, n);
        if (f) shared[i] = ReadPlanes(f, format.pixelType);
        avs_release_video_frame(f);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kFrames * kThreads; ++i)
    EXPECT_TRUE(SamePlanes(shared[i], alone[(i * 7) % kFrames])) << i;
  avs_release_value(r);
}

// RGB64, RGBP12, RGBPS, RGBAPS: packed words with alpha, planar words, floats without and with.
INSTANTIATE_TEST_SUITE_P(DeepFormats, CDeepThreads,
                         ::testing::Values(kDeepFormats[1], kDeepFormats[3], kDeepFormats[6],
                                           kDeepFormats[11]),
                         [](const ::testing::TestParamInfo<Format>& i) { return i.param.name; });

}  // namespace
}  // namespace tinct::avs_c_test
