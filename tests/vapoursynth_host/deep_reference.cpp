#include "deep_reference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/deep/deep_transform.h"

namespace tinct::vstest {
namespace {

bool SameLetters(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != b[i]) return false;
  return true;
}

// The model and parameters call names: the function's model unless brightness= picks another.
void Resolve(const CallCase& call, Model& model, Parameters& params) {
  const std::string function = call.function;
  model = function == "Tinctora"    ? Model::kValue
          : function == "Tinctessa" ? Model::kLightness
                                    : Model::kIntensity;
  for (const Arg& a : call.args) {
    if (a.kind == Arg::kData && a.name == "brightness") {
      model = SameLetters(a.data, "lightness") ? Model::kLightness : Model::kValue;
      continue;
    }
    if (a.kind != Arg::kFloat) throw std::invalid_argument("a number expected for " + a.name);
    const double v = static_cast<float>(a.f);
    if (a.name == "hue") params.hue = v;
    if (a.name == "sat") params.sat = v;
    if (a.name == "bright") params.bright = v;
    if (a.name == "cont") params.cont = v;
  }
}

deep::SampleFormat FormatOf(const VSVideoFormat& f) {
  if (f.sampleType == stFloat)
    return f.bitsPerSample == 16 ? deep::SampleFormat{deep::Sample::kHalf, 16}
                                 : deep::SampleFormat{deep::Sample::kFloat, 32};
  return deep::SampleFormat{deep::Sample::kUint, f.bitsPerSample};
}

}  // namespace

Planes PlanesOf(const VSAPI* api, const VSFrame* frame) {
  const int bytes = api->getVideoFrameFormat(frame)->bytesPerSample;
  Planes planes(3);
  for (int p = 0; p < 3; ++p) {
    const size_t row = size_t(api->getFrameWidth(frame, p)) * bytes;
    const int h = api->getFrameHeight(frame, p);
    planes[p].resize(row * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&planes[p][row * y], api->getReadPtr(frame, p) + y * api->getStride(frame, p),
                  row);
  }
  return planes;
}

Planes DeepReference(const VSAPI* api, const VSFrame* frame, const CallCase& call) {
  Model model;
  Parameters params;
  Resolve(call, model, params);
  const VSVideoFormat& f = *api->getVideoFrameFormat(frame);
  const std::unique_ptr<const deep::DeepTransform> t =
      deep::MakeDeepTransform(model, params, FormatOf(f));
  const int width = api->getFrameWidth(frame, 0), height = api->getFrameHeight(frame, 0);
  Planes out(3);
  deep::PlanarFrame planes{};
  for (int p = 0; p < 3; ++p) {
    out[p].resize(size_t(width) * f.bytesPerSample * height);
    planes.src[p] = api->getReadPtr(frame, p);
    planes.srcPitch[p] = api->getStride(frame, p);
    planes.dst[p] = out[p].data();
    planes.dstPitch[p] = ptrdiff_t{width} * f.bytesPerSample;
  }
  planes.width = width;
  planes.height = height;
  t->ProcessPlanar(planes);
  return out;
}

std::string FirstSampleDifference(const Planes& got, const Planes& want, int width,
                                  int bytesPerSample) {
  for (int p = 0; p < 3; ++p) {
    if (got[p].size() != want[p].size())
      return "plane " + std::to_string(p) + " sizes differ: " + std::to_string(got[p].size()) +
             " vs " + std::to_string(want[p].size());
    for (size_t i = 0; i < got[p].size(); i += bytesPerSample) {
      if (std::memcmp(&got[p][i], &want[p][i], bytesPerSample) == 0) continue;
      uint32_t a = 0, b = 0;
      std::memcpy(&a, &got[p][i], bytesPerSample);
      std::memcpy(&b, &want[p][i], bytesPerSample);
      const size_t px = i / bytesPerSample;
      char text[160];
      std::snprintf(text, sizeof text, "plane %d pixel (%zu, %zu): got 0x%x, expected 0x%x", p,
                    px % width, px / width, a, b);
      return text;
    }
  }
  return "";
}

void ExpectDeepFramesMatch(const VSAPI* api, const std::vector<const VSFrame*>& out,
                           const std::vector<const VSFrame*>& src, const CallCase& call) {
  for (size_t n = 0; n < out.size(); ++n) {
    if (out[n] && src[n]) {
      EXPECT_EQ(FirstSampleDifference(PlanesOf(api, out[n]), DeepReference(api, src[n], call),
                                      api->getFrameWidth(src[n], 0),
                                      api->getVideoFrameFormat(src[n])->bytesPerSample),
                "")
          << call.name << " frame " << n;
    }
    api->freeFrame(out[n]);
    api->freeFrame(src[n]);
  }
}

}  // namespace tinct::vstest
