// fmParallel: one instance's frames computed on many of the core's threads at once, with
// other instances running beside it, give the frame-server bytes every time (RGB24), and the
// deep core's samples every time (the deeper formats).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calls.h"
#include "deep_reference.h"
#include "test_support.h"

namespace tinct::vstest {
namespace {

TEST(Threads, ManyThreadsManyInstancesSameBytes) {
  SourceShape shape;
  shape.width = 641;
  shape.height = 97;
  shape.frames = 16;
  shape.seed = 9;
  struct Call {
    const char* function;
    std::vector<Arg> args;
  };
  const std::vector<Call> calls = {
      {"Tinctora", {F("hue", 33), F("sat", 1.2), F("bright", -7), F("cont", 1.1)}},
      {"Tinctessa", {F("hue", -100), F("sat", 0.7), F("bright", 12)}},
      {"Tinctivo", {F("hue", 250), F("sat", 1.4), F("cont", 0.8)}},
  };
  Session s(8);
  LoadTinct(s);
  VSCoreInfo info;
  s.api->getCoreInfo(s.core, &info);
  EXPECT_EQ(info.numThreads, 8);
  VSNode* src = MakeSource(s.api, s.core, shape);
  std::vector<VSNode*> nodes;
  for (const Call& c : calls) {
    Session::Result r = s.Invoke(c.function, src, c.args);
    ASSERT_EQ(r.error, "");
    nodes.push_back(r.node);
  }
  s.api->freeNode(src);
  // Every frame of every instance requested twice over, all in flight before any is
  // waited for; the cache is off so each request is computed, not served again.
  for (VSNode* node : nodes) s.api->setCacheMode(node, cmForceDisable);
  std::vector<std::pair<VSNode*, int>> requests;
  std::vector<std::pair<size_t, int>> which;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < shape.frames; ++n) {
      for (size_t i = 0; i < nodes.size(); ++i) {
        const int frame = (n * 7 + round * 5) % shape.frames;
        requests.push_back({nodes[i], frame});
        which.push_back({i, frame});
      }
    }
  }
  const std::vector<const VSFrame*> frames = s.Frames(requests);
  struct Got {
    size_t instance;
    int n;
    const VSFrame* frame;
  };
  std::vector<Got> got;
  for (size_t k = 0; k < frames.size(); ++k)
    got.push_back({which[k].first, which[k].second, frames[k]});
  for (size_t i = 0; i < calls.size(); ++i) {
    const FrameServerReference ref(calls[i].function, shape, calls[i].args);
    for (const Got& g : got) {
      if (g.instance != i || !g.frame) continue;
      EXPECT_EQ(FirstDifference(PackedBgr(s.api, g.frame), ref.Frame(g.n), shape.width), "")
          << calls[i].function << " frame " << g.n;
    }
  }
  for (const Got& g : got) s.api->freeFrame(g.frame);
  for (VSNode* node : nodes) s.api->freeNode(node);
  ExpectCleanShutdown(s);
}

// Three deep formats, three functions each: nine instances, every frame requested twice with
// the cache off, all in flight at once on 8 threads; each output against its own source frame.
TEST(Threads, DeepFormatsManyThreadsSameSamples) {
  const std::vector<CallCase> calls = {Calls()[1], Calls()[7], Calls()[9]};
  Session s(8);
  LoadTinct(s);
  struct Instance {
    VSNode* source;
    VSNode* node;
    const CallCase* call;
  };
  std::vector<Instance> instances;
  for (uint32_t format : {uint32_t{pfRGB30}, uint32_t{pfRGBH}, uint32_t{pfRGBS}}) {
    SourceShape shape;
    shape.width = 641;
    shape.height = 97;
    shape.frames = 8;
    shape.format = format;
    shape.seed = format;
    VSNode* src = MakeSource(s.api, s.core, shape);
    for (const CallCase& c : calls) {
      Session::Result r = s.Invoke(c.function, src, c.args);
      EXPECT_EQ(r.error, "");
      if (r.node) s.api->setCacheMode(r.node, cmForceDisable);
      instances.push_back({src, r.node, &c});
    }
  }
  std::vector<std::pair<VSNode*, int>> requests;
  std::vector<std::pair<size_t, int>> which;
  for (int round = 0; round < 2; ++round) {
    for (int n = 0; n < 8; ++n) {
      for (size_t i = 0; i < instances.size(); ++i) {
        if (!instances[i].node) continue;  // refused: failed above
        const int frame = (n * 3 + round * 5) % 8;
        requests.push_back({instances[i].node, frame});
        which.push_back({i, frame});
      }
    }
  }
  const std::vector<const VSFrame*> frames = s.Frames(requests);
  for (size_t k = 0; k < frames.size(); ++k) {
    const Instance& inst = instances[which[k].first];
    const VSFrame* in = s.api->getFrame(which[k].second, inst.source, nullptr, 0);
    ExpectDeepFramesMatch(s.api, {frames[k]}, {in}, *inst.call);
  }
  for (size_t i = 0; i < instances.size(); ++i) {
    s.api->freeNode(instances[i].node);
    if (i % calls.size() == 0) s.api->freeNode(instances[i].source);
  }
  ExpectCleanShutdown(s);
}

}  // namespace
}  // namespace tinct::vstest
