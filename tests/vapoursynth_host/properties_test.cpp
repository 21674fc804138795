// Output frames keep every property of their source, _Alpha with its samples untouched;
// the clip keeps the source's video info; the filter runs in parallel mode, frame n from n.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace tinct::vstest {
namespace {

// Walks want's keys and looks each one up by name in got, so the order of keys doesn't matter. A
// failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSameProperties(const VSAPI* api, const VSMap* got, const VSMap* want) {
  // Equal counts are what rule out extra properties in got, since the loop visits only the keys of
  // want.
  ASSERT_EQ(api->mapNumKeys(got), api->mapNumKeys(want));
  for (int k = 0; k < api->mapNumKeys(want); ++k) {
    const char* key = api->mapGetKey(want, k);
    SCOPED_TRACE(key);
    ASSERT_EQ(api->mapGetType(got, key), api->mapGetType(want, key));
    ASSERT_EQ(api->mapNumElements(got, key), api->mapNumElements(want, key));
    for (int i = 0; i < api->mapNumElements(want, key); ++i) {
      switch (api->mapGetType(want, key)) {
        case ptInt:
          EXPECT_EQ(api->mapGetInt(got, key, i, nullptr), api->mapGetInt(want, key, i, nullptr));
          break;
        case ptFloat:
          // Exact comparison is right here: the values should be passed on, not computed again,
          // and n + 0.25 has an exact binary form for these small n.
          EXPECT_EQ(api->mapGetFloat(got, key, i, nullptr),
                    api->mapGetFloat(want, key, i, nullptr));
          break;
        case ptData:
          EXPECT_EQ(std::string(api->mapGetData(got, key, i, nullptr)),
                    api->mapGetData(want, key, i, nullptr));
          break;
        case ptVideoFrame: {
          // mapGetFrame hands out a new reference each time, hence the two freeFrame calls below.
          const VSFrame* a = api->mapGetFrame(got, key, i, nullptr);
          const VSFrame* b = api->mapGetFrame(want, key, i, nullptr);
          ASSERT_EQ(api->getFrameWidth(a, 0), api->getFrameWidth(b, 0));
          ASSERT_EQ(api->getFrameHeight(a, 0), api->getFrameHeight(b, 0));
          EXPECT_EQ(api->getVideoFrameFormat(a)->numPlanes, 1);
          // Rows are compared over the width only, one byte per sample. The two frames may have
          // different strides, and padding isn't part of the picture.
          for (int y = 0; y < api->getFrameHeight(a, 0); ++y)
            EXPECT_EQ(std::memcmp(api->getReadPtr(a, 0) + y * api->getStride(a, 0),
                                  api->getReadPtr(b, 0) + y * api->getStride(b, 0),
                                  api->getFrameWidth(a, 0)),
                      0);
          api->freeFrame(a);
          api->freeFrame(b);
          break;
        }
        default:
          // A property type without a comparison fails the test instead of passing unchecked.
          ADD_FAILURE() << "unexpected property type";
          break;
      }
    }
  }
}

// Each function gets a session of its own, so the shutdown check at the end of each round covers
// that function alone.
TEST(Properties, EveryPropertyAndAlphaPassThrough) {
  SourceShape shape;
  shape.width = 37;
  shape.height = 11;
  shape.frames = 3;
  shape.withProperties = true;
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    SCOPED_TRACE(function);
    Session s(2);
    LoadTinct(s);
    VSNode* src = MakeSource(s.api, s.core, shape);
    // Both arguments are chosen to alter pixels, which the colour check at the end of the frame
    // loop depends on.
    const Session::Result r = s.Invoke(function, src, {F("hue", 90), F("sat", 1.5)});
    ASSERT_EQ(r.error, "");
    for (int n = 0; n < shape.frames; ++n) {
      const VSFrame* in = s.api->getFrame(n, src, nullptr, 0);
      const VSFrame* out = s.api->getFrame(n, r.node, nullptr, 0);
      ASSERT_TRUE(in && out);
      const VSMap* props = s.api->getFramePropertiesRO(out);
      ExpectSameProperties(s.api, props, s.api->getFramePropertiesRO(in));
      // Comparing with the input shows only that the two agree; this pins the value itself to the
      // frame number.
      EXPECT_EQ(s.api->mapGetInt(props, kIntProp, 0, nullptr), n);
      // The alpha samples are the ones the source wrote, and the colours did change.
      const VSFrame* alpha = s.api->mapGetFrame(props, "_Alpha", 0, nullptr);
      // A null alpha must stop the test here, before its samples are read.
      ASSERT_NE(alpha, nullptr);
      for (int y = 0; y < shape.height; ++y)
        for (int x = 0; x < shape.width; ++x)
          ASSERT_EQ(s.api->getReadPtr(alpha, 0)[y * s.api->getStride(alpha, 0) + x],
                    SourceSample(shape, n, 3, x, y));
      // Without this, a filter that merely returned its input would pass every check above.
      EXPECT_NE(PackedBgr(s.api, out), PackedBgr(s.api, in));
      s.api->freeFrame(alpha);
      s.api->freeFrame(in);
      s.api->freeFrame(out);
    }
    // Both nodes go before the core does, otherwise the core would report them as left over.
    s.api->freeNode(src);
    s.api->freeNode(r.node);
    ExpectCleanShutdown(s);
  }
}

// Looks only at what the node declares and requests no frame. One source serves all three
// functions, so it is freed after the loop.
TEST(Properties, VideoInfoModeAndRequestPattern) {
  SourceShape shape;
  shape.width = 99;
  shape.height = 31;
  shape.frames = 7;
  Session s;
  LoadTinct(s);
  VSNode* src = MakeSource(s.api, s.core, shape);
  for (const char* function : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    SCOPED_TRACE(function);
    const Session::Result r = s.Invoke(function, src, {});
    ASSERT_EQ(r.error, "");
    const VSVideoInfo* got = s.api->getVideoInfo(r.node);
    const VSVideoInfo* want = s.api->getVideoInfo(src);
    // The format struct consists of ints without gaps, so comparing its bytes compares its fields.
    EXPECT_EQ(std::memcmp(&got->format, &want->format, sizeof got->format), 0);
    EXPECT_EQ(got->fpsNum, want->fpsNum);
    EXPECT_EQ(got->fpsDen, want->fpsDen);
    EXPECT_EQ(got->width, want->width);
    EXPECT_EQ(got->height, want->height);
    EXPECT_EQ(got->numFrames, want->numFrames);
    EXPECT_EQ(std::string(s.api->getNodeName(r.node)), function);
    EXPECT_EQ(s.api->getNodeFilterMode(r.node), fmParallel);
    // Has to be an ASSERT, as the next line reads dependency 0.
    ASSERT_EQ(s.api->getNumNodeDependencies(r.node), 1);
    EXPECT_EQ(s.api->getNodeDependency(r.node, 0)->requestPattern, rpStrictSpatial);
    s.api->freeNode(r.node);
  }
  s.api->freeNode(src);
  ExpectCleanShutdown(s);
}

}  // namespace
}  // namespace tinct::vstest
