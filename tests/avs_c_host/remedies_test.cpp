// Every refusal's remedy run as a user would run it: the message read, the conversion it names
// taken from it, evaluated on the refused clip in the stand-in (whose ConvertBits, ConvertToRGB32
// and ConvertToPlanarRGB give the formats AviSynth+ gives), and the function called again on the
// result, which it must accept and adjust at the refused clip's depth. A clip without video is told
// so, and offered no conversion.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/avs_c_host/c_host_fixture.h"

namespace tinct::avs_c_test {
namespace {

// AviSynth+'s pixel types by its own names (its header's values, written out): every one that is
// not RGB (the RGB ones are all taken, deep_formats_test.cpp).
const Format kRefusedFormats[] = {
    {"YUY2", 0x60000004},
    {"YV12", int(0xA0000008u)},
    {"I420", int(0xA0000010u)},
    {"YV16", int(0xA0000308u)},
    {"YV24", int(0xA000030Bu)},
    {"YV411", int(0xA0000309u)},
    {"YUV9", int(0xA0000109u)},
    {"Y8", int(0xE0000000u)},
    {"YUV420P10", int(0xA0050008u)},
    {"YUV420P12", int(0xA0060008u)},
    {"YUV420P14", int(0xA0070008u)},
    {"YUV420P16", int(0xA0010008u)},
    {"YUV420PS", int(0xA0020008u)},
    {"YUV422P10", int(0xA0050308u)},
    {"YUV422P16", int(0xA0010308u)},
    {"YUV422PS", int(0xA0020308u)},
    {"YUV444P10", int(0xA005030Bu)},
    {"YUV444P12", int(0xA006030Bu)},
    {"YUV444P14", int(0xA007030Bu)},
    {"YUV444P16", int(0xA001030Bu)},
    {"YUV444PS", int(0xA002030Bu)},
    {"Y10", int(0xE0050000u)},
    {"Y12", int(0xE0060000u)},
    {"Y14", int(0xE0070000u)},
    {"Y16", int(0xE0010000u)},
    {"Y32", int(0xE0020000u)},
    {"YUVA420", int(0x88000008u)},
    {"YUVA422", int(0x88000308u)},
    {"YUVA444", int(0x8800030Bu)},
    {"YUVA420P10", int(0x88050008u)},
    {"YUVA420P16", int(0x88010008u)},
    {"YUVA420PS", int(0x88020008u)},
    {"YUVA422P12", int(0x88060308u)},
    {"YUVA422PS", int(0x88020308u)},
    {"YUVA444P10", int(0x8805030Bu)},
    {"YUVA444P14", int(0x8807030Bu)},
    {"YUVA444P16", int(0x8801030Bu)},
    {"YUVA444PS", int(0x8802030Bu)},
};

struct ScriptCall {
  std::string name;
  std::vector<AVS_Value> args;
};

// A remedy as a script would read it after the clip: Name(args) calls joined by '.', each
// argument an integer. False for anything else, so a remedy this cannot run fails the test.
bool ParseChain(const std::string& text, std::vector<ScriptCall>& calls) {
  size_t i = 0;
  auto spaces = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  while (true) {
    ScriptCall call;
    while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
      call.name += text[i++];
    if (call.name.empty() || i >= text.size() || text[i++] != '(') return false;
    spaces();
    while (i < text.size() && text[i] != ')') {
      const char* start = text.c_str() + i;
      char* end = nullptr;
      const long v = std::strtol(start, &end, 10);
      if (end == start) return false;
      call.args.push_back(Int(int(v)));
      i += size_t(end - start);
      spaces();
      if (i < text.size() && text[i] == ',') {
        ++i;
        spaces();
      } else if (i >= text.size() || text[i] != ')') {
        return false;
      }
    }
    if (i >= text.size()) return false;
    ++i;  // ')'
    calls.push_back(call);
    if (i == text.size()) return true;
    if (text[i++] != '.') return false;
  }
}

struct Function {
  const char* name;
  Model model;
};
const Function kFunctions[] = {
    {"Tinctora", Model::kValue}, {"Tinctessa", Model::kLightness}, {"Tinctivo", Model::kIntensity}};

class CRemedy : public ::testing::TestWithParam<Format> {};

TEST_P(CRemedy, PastedAfterTheClipGivesAClipTheFunctionAdjusts) {
  const Format format = GetParam();
  constexpr int kWidth = 16, kHeight = 8;  // whole chroma samples in every subsampling
  constexpr const char* kLead = ": convert the clip with ";
  {
    Session s;
    AVS_Clip* refused = s.Source(format.pixelType, kWidth, kHeight, 2);
    for (const Function& f : kFunctions) {
      SCOPED_TRACE(f.name);
      AVS_Value r = s.Invoke(f.name, refused, {});
      ASSERT_EQ(r.type, 'e');
      const std::string message = r.d.string;
      EXPECT_NE(message.find(std::string("input, not ") + format.name + kLead), std::string::npos)
          << message;
      const size_t lead = message.find(kLead);
      ASSERT_NE(lead, std::string::npos) << message;
      std::vector<ScriptCall> chain;
      ASSERT_TRUE(ParseChain(message.substr(lead + std::strlen(kLead)), chain)) << message;

      // Each call of the chain on the previous result, the first on the refused clip.
      std::vector<AVS_Value> held;
      AVS_Clip* clip = refused;
      for (const ScriptCall& call : chain) {
        AVS_Value step = s.Invoke(call.name.c_str(), clip, call.args);
        ASSERT_EQ(step.type, 'c') << call.name << ": " << (step.type == 'e' ? step.d.string : "");
        held.push_back(step);
        clip = static_cast<AVS_Clip*>(step.d.clip);
      }
      const int pixelType = avs_get_video_info(clip)->pixel_type;
      // A deep clip stays deep: the remedy keeps its depth.
      EXPECT_EQ(avs_c::SampleBitsOf(pixelType), avs_c::SampleBitsOf(format.pixelType))
          << message << " gave pixel type " << std::hex << pixelType;
      AVS_Value adjusted = s.Invoke(f.name, clip, {});
      ASSERT_EQ(adjusted.type, 'c') << message << " gave pixel type " << std::hex << pixelType
                                    << ": " << (adjusted.type == 'e' ? adjusted.d.string : "");
      AVS_VideoFrame* in = avs_get_frame(clip, 1);
      AVS_VideoFrame* out = avs_get_frame(static_cast<AVS_Clip*>(adjusted.d.clip), 1);
      ASSERT_NE(in, nullptr);
      ASSERT_NE(out, nullptr);
      if (IsDeepRgb(pixelType)) {
        EXPECT_TRUE(SamePlanes(
            ReadPlanes(out, pixelType),
            DeepExpected(f.model, {}, ReadPlanes(in, pixelType), pixelType, kWidth, kHeight)));
      } else {
        EXPECT_EQ(ReadFrame(out, pixelType),
                  Expected(f.model, {}, ReadFrame(in, pixelType), kWidth, kHeight));
      }
      avs_release_video_frame(in);
      avs_release_video_frame(out);
      avs_release_value(adjusted);
      for (const AVS_Value& v : held) avs_release_value(v);
    }
  }
  EXPECT_EQ(standin_live_clips(), 0);
  EXPECT_EQ(standin_live_frames(), 0);
  EXPECT_EQ(standin_guard_faults(), 0);
}

INSTANTIATE_TEST_SUITE_P(AviSynthFormats, CRemedy, ::testing::ValuesIn(kRefusedFormats),
                         [](const ::testing::TestParamInfo<Format>& i) { return i.param.name; });

// Width 0 is no video, whatever the pixel type says: the message says so and names no
// conversion, which could not give the clip frames.
TEST(CRemedyNoVideo, SaysTheClipHasNoVideoAndOffersNoConversion) {
  Session s;
  for (const int pixelType : {0, avs_c::kBgr32, int(0xA0000008u)}) {
    AVS_Clip* audioOnly = s.Source(pixelType, 0, 0, 0);
    const int clips = standin_live_clips();
    for (const Function& f : kFunctions) {
      AVS_Value r = s.Invoke(f.name, audioOnly, {});
      ASSERT_EQ(r.type, 'e') << f.name;
      const std::string named = f.model == Model::kIntensity ? "Tinctivo" : "Tinctora";
      EXPECT_EQ(std::string(r.d.string), named + " requires RGB input: the clip has no video");
      EXPECT_EQ(std::string(r.d.string).find('('), std::string::npos);
    }
    EXPECT_EQ(standin_live_clips(), clips);
    EXPECT_EQ(standin_clip_count(audioOnly), 1);
  }
}

}  // namespace
}  // namespace tinct::avs_c_test
