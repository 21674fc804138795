// The plugin loaded as a shared library and called as a script calls it.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_harness.h"

namespace tinct::test {
namespace {

using host::ErrorUnwinding;
using host::MakeMemoryClip;
using host::MakeVideoInfo;
using host::NamedArg;
using host::ScriptHost;

// Tinctessa is expected to report this text too, under Tinctora's name.
const char* const kNeedsRgbTinctora = "Tinctora requires RGB input";
const char* const kNeedsRgbTinctivo = "Tinctivo requires RGB input";
const char* const kBadKeyword =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

// Each test gets a new fixture, and with it its own host, a newly loaded plugin and new clips.
class Plugin : public ::testing::Test {
 protected:
  void SetUp() override { host.LoadPlugin(TINCT_PLUGIN_PATH); }

  // A null result is recorded as a failure but does not stop the test, so the caller still
  // receives it.
  PClip Call(const std::string& f, const std::vector<AVSValue>& positional,
             const std::vector<NamedArg>& named = {}) {
    const PClip out = host.Invoke(f, positional, named).AsClip();
    EXPECT_TRUE(out) << f;
    return out;
  }
  // Returns padding along with the pixels, so comparing two results also checks bytes outside the
  // picture.
  std::vector<BYTE> Frame(const PClip& clip, int n = 0) {
    return AllBytes(clip->GetFrame(n, host.Environment()));
  }
  std::vector<Rgb> PixelsOf(const std::string& f, int pixelType, const std::vector<Rgb>& in,
                            const std::vector<NamedArg>& named = {}) {
    return Pixels(Call(f, {PixelClip(pixelType, in)}, named)->GetFrame(0, host.Environment()),
                  pixelType == CS_BGR24 ? 3 : 4);
  }

  // Declared before the clips, so it is destroyed after them.
  ScriptHost host;
  // At 37 pixels an RGB24 row is 111 bytes, which cannot fill a pitch that is a multiple of four;
  // the padding checks need such a gap.
  PClip rgb32 = MakeMemoryClip(MakeVideoInfo(37, 5, CS_BGR32, 3), {11, false});
  PClip rgb24 = MakeMemoryClip(MakeVideoInfo(37, 5, CS_BGR24, 3), {12, false});
};

// In these strings c is a clip, f a float and s a string, and a name in brackets makes the
// parameter optional. Only Tinctora takes the brightness word.
TEST_F(Plugin, RegistersThreeFunctionsInOrder) {
  const auto f = host.Functions();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "Tinctora");
  EXPECT_EQ(f[0].params, "c[hue]f[sat]f[bright]f[cont]f[brightness]s");
  EXPECT_EQ(f[1].name, "Tinctessa");
  EXPECT_EQ(f[1].params, "c[hue]f[sat]f[bright]f[cont]f");
  EXPECT_EQ(f[2].name, "Tinctivo");
  EXPECT_EQ(f[2].params, "c[hue]f[sat]f[bright]f[cont]f");
}

TEST_F(Plugin, DefaultsMatchTheCoreWithDefaultParameters) {
  // The reference is computed from the source's own frame 1, so the filter must be asked for frame
  // 1 as well.
  const PVideoFrame src = rgb32->GetFrame(1, nullptr);
  EXPECT_EQ(Frame(Call("Tinctora", {rgb32}), 1),
            ReferenceWith(src, 4, Model::kValue, Parameters{}));
  EXPECT_EQ(Frame(Call("Tinctessa", {rgb32}), 1),
            ReferenceWith(src, 4, Model::kLightness, Parameters{}));
  EXPECT_EQ(Frame(Call("Tinctivo", {rgb32}), 1),
            ReferenceWith(src, 4, Model::kIntensity, Parameters{}));
}

TEST_F(Plugin, DefaultsKeepColoursAsTheModelsDo) {
  // Hues are whole degrees, so a few colours move by a level or two.
  const std::vector<Rgb> in = {
      {200, 100, 50}, {128, 128, 128}, {0, 2, 200}, {0, 193, 249}, {0, 0, 0}};
  // Blue 200 with green 2 has a hue of 239.4 degrees. Held as 239, it puts green at about 3.3, and
  // 4 is the expected level; the greys and {200, 100, 50}, whose hue is exactly 20, stay as they
  // were.
  const std::vector<Rgb> hsvHsl = {
      {200, 100, 50}, {128, 128, 128}, {0, 4, 200}, {0, 196, 249}, {0, 0, 0}};
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR24, in), hsvHsl);
  EXPECT_EQ(PixelsOf("Tinctessa", CS_BGR24, in), hsvHsl);
  EXPECT_EQ(
      PixelsOf("Tinctivo", CS_BGR32, {{255, 0, 0}, {200, 100, 50}, {0, 190, 200}, {0, 255, 253}}),
      (std::vector<Rgb>{{255, 0, 0}, {200, 100, 50}, {0, 191, 199}, {0, 254, 254}}));
}

TEST_F(Plugin, NamedArgumentsReachTheirParameters) {
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{255, 0, 0}}, {{"hue", 120}}),
            (std::vector<Rgb>{{0, 255, 0}}));
  // A negative hue wraps below red towards blue: one degree is a sixtieth of 255, or 4.25, giving
  // 4.
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{255, 0, 0}}, {{"hue", -1}}),
            (std::vector<Rgb>{{255, 0, 4}}));
  // The largest channel stays and the distances to it halve: 100 becomes 50 and 150 becomes 75, so
  // 200 - 50 = 150 and 200 - 75 = 125.
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{200, 100, 50}}, {{"sat", 0.5}}),
            (std::vector<Rgb>{{200, 150, 125}}));
  // The largest channel rises from 200 to 220 and the others keep their ratio to it: 100 x 1.1 =
  // 110 and 50 x 1.1 = 55.
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{200, 100, 50}}, {{"bright", 20}}),
            (std::vector<Rgb>{{220, 110, 55}}));
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{200, 100, 50}}, {{"cont", 0.5}}),
            (std::vector<Rgb>{{100, 50, 25}}));
  EXPECT_EQ(PixelsOf("Tinctessa", CS_BGR24, {{128, 128, 128}}, {{"bright", 50}}),
            (std::vector<Rgb>{{178, 178, 178}}));
  EXPECT_EQ(PixelsOf("Tinctessa", CS_BGR24, {{200, 100, 50}}, {{"cont", 1.2}}),
            (std::vector<Rgb>{{240, 120, 60}}));
  // The mean is 116.7. Doubling each distance from it gives about 283, 83 and -17, and the outer
  // two are limited to 255 and 0.
  EXPECT_EQ(PixelsOf("Tinctivo", CS_BGR24, {{200, 100, 50}}, {{"sat", 2}}),
            (std::vector<Rgb>{{255, 83, 0}}));
  EXPECT_EQ(PixelsOf("Tinctivo", CS_BGR24, {{100, 100, 100}}, {{"bright", 20}}),
            (std::vector<Rgb>{{120, 120, 120}}));
  // Positions 1..4 are hue, sat, bright, cont.
  const PVideoFrame src = rgb24->GetFrame(0, nullptr);
  // 0.75 and 1.25 are whole multiples of 1/512 and exact as 32-bit floats, so converting the
  // script's numbers loses nothing against this reference.
  const Parameters p{30.0, 0.75, -12.0, 1.25};
  EXPECT_EQ(Frame(Call("Tinctivo", {rgb24, 30, 0.75, -12, 1.25})),
            ReferenceWith(src, 3, Model::kIntensity, p));
  // The same numbers by name and out of order must give the same frame: the name, not the place in
  // the call, picks the parameter.
  EXPECT_EQ(Frame(Call("Tinctora", {rgb24},
                       {{"cont", 1.25}, {"bright", -12}, {"hue", 30}, {"sat", 0.75}})),
            ReferenceWith(src, 3, Model::kValue, p));
}

TEST_F(Plugin, KeywordsSelectTheModelInAnyLetterCase) {
  const std::vector<NamedArg> numbers = {{"hue", 40}, {"sat", 1.3}, {"bright", 9}, {"cont", 0.8}};
  // A null keyword leaves the argument out altogether, so the first frame shows the default model,
  // which each spelling of "value" must then match.
  auto with = [&](const char* keyword) {
    std::vector<NamedArg> named = numbers;
    if (keyword) named.push_back({"brightness", keyword});
    return Frame(Call("Tinctora", {rgb32}, named));
  };
  const std::vector<BYTE> value = with(nullptr);
  const std::vector<BYTE> lightness = Frame(Call("Tinctessa", {rgb32}, numbers));
  ASSERT_NE(value, lightness);  // the frame tells the two models apart
  for (const char* k : {"value", "VALUE", "Value", "vAlUe"}) EXPECT_EQ(with(k), value) << k;
  for (const char* k : {"lightness", "LIGHTNESS", "Lightness", "lIgHtNeSs"})
    EXPECT_EQ(with(k), lightness) << k;
}

TEST_F(Plugin, TinctessaIsAlwaysLightnessAndTakesNoKeyword) {
  // Both calls stop after hue and sat, so bright and cont come from the defaults on either side.
  EXPECT_EQ(Frame(Call("Tinctessa", {rgb24, 10, 1.5})),
            Frame(Call("Tinctora", {rgb24, 10, 1.5}, {{"brightness", "lightness"}})));
  EXPECT_EQ(ErrorOf(host, "Tinctessa", {rgb24}, {{"brightness", "value"}}),
            "Tinctessa: unknown named argument \"brightness\"");
}

TEST_F(Plugin, NumbersConvertAsScriptValues) {
  // Expected fixed-point values, built into the reference exactly (n / 512 is exact in a double).
  struct Case {
    const char* name;
    // Picks the field of Parameters under test, so one loop can set sat, bright or cont.
    double Parameters::*member;
    AVSValue value;
    int32_t fix;
  };
  // The last number is the value times 512 with the fraction dropped. 0.3 gives 153.6 and so 153,
  // where rounding would give 154; -0.1 gives -51.2 and so -51, where rounding down would give
  // -52. As a double, 1.9999999999 would give 1023.
  const Case cases[] = {
      {"sat", &Parameters::sat, AVSValue(2), 1024},             // an integer for a float
      {"sat", &Parameters::sat, AVSValue(1.1), 563},            // 1.1f x 512 = 563.2
      {"bright", &Parameters::bright, AVSValue(-0.1), -51},     // toward zero
      {"sat", &Parameters::sat, AVSValue(1.9999999999), 1024},  // narrowed to 32 bits first: 2.0f
      {"cont", &Parameters::cont, AVSValue(0.3), 153},          // 153.6
  };
  const PVideoFrame src = rgb32->GetFrame(2, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.fix));
    Parameters exact, off;
    exact.*c.member = c.fix / 512.0;
    // One step of 1/512 below the expected value, the smallest error in conversion this test has
    // to notice.
    off.*c.member = (c.fix - 1) / 512.0;
    struct Expected {
      const char* function;
      std::vector<BYTE> exact, off;
    };
    const Expected models[] = {
        {"Tinctora", ReferenceWith(src, 4, Model::kValue, exact),
         ReferenceWith(src, 4, Model::kValue, off)},
        {"Tinctessa", ReferenceWith(src, 4, Model::kLightness, exact),
         ReferenceWith(src, 4, Model::kLightness, off)},
        {"Tinctivo", ReferenceWith(src, 4, Model::kIntensity, exact),
         ReferenceWith(src, 4, Model::kIntensity, off)},
    };
    bool shows =
        false;  // one step of fixed point must show in some model, or the case proves nothing
    for (const Expected& m : models) {
      shows |= m.exact != m.off;
      // Frame 2 here must be the frame the references were built from.
      EXPECT_EQ(Frame(Call(m.function, {rgb32}, {{c.name, c.value}}), 2), m.exact) << m.function;
    }
    EXPECT_TRUE(shows);
  }
}

TEST_F(Plugin, Rgb24IsWalkedThreeBytesAtATimeRgb32FourWithAlphaAndPaddingKept) {
  for (const PClip& clip : {rgb24, rgb32}) {
    const int step = clip->GetVideoInfo().pixel_type == CS_BGR24 ? 3 : 4;
    const PVideoFrame src = clip->GetFrame(0, nullptr);
    const std::vector<BYTE> before = AllBytes(src);
    const std::vector<BYTE> after = Frame(Call("Tinctivo", {clip}, {{"hue", 90}, {"sat", 1.4}}));
    // The script's 1.4 arrives as a 32-bit float, so the reference starts from 1.4f; the double
    // 1.4 is a slightly different number.
    EXPECT_EQ(after, ReferenceWith(src, step, Model::kIntensity,
                                   Parameters{90.0, static_cast<double>(1.4f), 0.0, 1.0}));
    size_t kept = 0, changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
      const size_t x = i % static_cast<size_t>(src->GetPitch());
      // Within the row size, each RGB24 byte is colour; in RGB32 every fourth byte, at x % 4 == 3,
      // is alpha. Bytes past the row size are padding in both.
      const bool pixelByte =
          x < static_cast<size_t>(src->GetRowSize()) && (step == 3 || x % 4 != 3);
      if (!pixelByte) {
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " is alpha or padding";
        ++kept;
      } else {
        changed += after[i] != before[i];
      }
    }
    // Guards the loop above: without any alpha or padding in the clip, its check would pass having
    // compared nothing.
    EXPECT_GT(kept, 0u);
    EXPECT_GT(changed, after.size() / 2);
  }
  EXPECT_EQ(PixelsOf("Tinctora", CS_BGR32, {{255, 0, 0}, {1, 2, 3}}, {{"hue", 120}})[0],
            (Rgb{0, 255, 0}));
  const PVideoFrame one = Call("Tinctora", {PixelClip(CS_BGR32, {{255, 0, 0}})}, {{"hue", 120}})
                              ->GetFrame(0, host.Environment());
  // A single RGB32 pixel fills bytes 0 to 3, so byte 3 is its alpha and byte 4 the first of the
  // padding.
  EXPECT_EQ(one->GetReadPtr()[3], kAlpha);
  EXPECT_EQ(one->GetReadPtr()[4], kPadding);
}

TEST_F(Plugin, VideoInfoAudioAndParityPassThrough) {
  VideoInfo vi = MakeVideoInfo(17, 9, CS_BGR24, 12, 30000, 1001);
  vi.audio_samples_per_second = 44100;
  vi.sample_type = SAMPLE_INT16;
  vi.nchannels = 2;
  vi.num_audio_samples = 22000;
  vi.image_type = 3;
  const PClip src = MakeMemoryClip(vi, {21, false});
  for (const char* f : {"Tinctora", "Tinctessa", "Tinctivo"}) {
    SCOPED_TRACE(f);
    const PClip out = Call(f, {src, 50});
    const VideoInfo& o = out->GetVideoInfo();
    // Compares the whole structure byte for byte, so a field added to VideoInfo is covered without
    // a change here.
    EXPECT_EQ(std::memcmp(&o, &vi, sizeof vi), 0);
    EXPECT_EQ(out->GetVersion(), 3);
    out->SetCacheHints(1, 10);
    // A sample is two channels of 16 bits, 4 bytes, so 300 samples need 1200. Starting at 1234
    // shows that the start position is passed on too.
    std::vector<uint8_t> a(4 * 300), b(4 * 300);
    out->GetAudio(a.data(), 1234, 300, host.Environment());
    src->GetAudio(b.data(), 1234, 300, host.Environment());
    EXPECT_EQ(a, b);
    for (int n = 0; n < 12; ++n) EXPECT_EQ(out->GetParity(n), src->GetParity(n)) << n;
  }
}

TEST_F(Plugin, SharedSourceFramesAreCopiedExclusiveOnesAdjustedInPlace) {
  const PClip shared = MakeMemoryClip(MakeVideoInfo(8, 4, CS_BGR32, 2), {31, true});
  // Holding this reference keeps the source frame shared while the filter works, so an adjustment
  // in place would show up in its bytes.
  const PVideoFrame cached = shared->GetFrame(1, nullptr);
  const std::vector<BYTE> before = AllBytes(cached);
  const PVideoFrame out =
      Call("Tinctora", {shared}, {{"hue", 77}})->GetFrame(1, host.Environment());
  EXPECT_NE(out.get(), cached.get());
  EXPECT_NE(AllBytes(out), before);
  EXPECT_EQ(AllBytes(cached), before);

  const VideoInfo vi = MakeVideoInfo(8, 4, CS_BGR32, 2);
  // A plain pointer on purpose: a PVideoFrame kept here would be a second reference, and the frame
  // would no longer be exclusive to the filter.
  VideoFrame* produced = nullptr;
  AvsCount handedOverAt = 0;
  const PClip fresh = host::MakeCallbackClip(vi, [&](int) {
    PVideoFrame f = host::NewFrame(vi);
    std::memset(f->GetWritePtr(), 0x40, static_cast<size_t>(f->GetPitch()) * f->GetHeight());
    f->GetWritePtr()[2] = 0xF0;
    produced = f.get();
    // Read after the callback's own writes, so a higher number later can only come from a write
    // made after the frame was handed over.
    handedOverAt = f->vfb->sequence_number;
    return f;
  });
  const PVideoFrame inPlace =
      Call("Tinctora", {fresh}, {{"hue", 77}})->GetFrame(0, host.Environment());
  EXPECT_EQ(inPlace.get(), produced);
  EXPECT_GT(inPlace->vfb->sequence_number, handedOverAt);  // the plugin wrote through GetWritePtr
  EXPECT_NE(inPlace->GetReadPtr()[1], 0x40);               // green of a rotated red
}

// Script errors, raised both ways a host may unwind: afterwards no filter holds the clip.
class PluginErrors : public ::testing::TestWithParam<ErrorUnwinding> {
 protected:
  void SetUp() override { host.LoadPlugin(TINCT_PLUGIN_PATH); }
  // Returns the error text and checks that the failed call left the clip's reference count as it
  // was; a filter left alive would keep it higher.
  std::string Error(const std::string& f, const PClip& clip,
                    const std::vector<NamedArg>& named = {}) {
    const long before = clip->RefCount();
    const std::string e = ErrorOf(host, f, {clip}, named);
    EXPECT_EQ(clip->RefCount(), before) << f;
    return e;
  }
  // The test parameter decides how this host unwinds from an error, so each test below runs once
  // for each way listed in kUnwindings.
  ScriptHost host{GetParam()};
  PClip rgb = MakeMemoryClip(MakeVideoInfo(6, 2, CS_BGR24, 1));
  PClip yuy2 = MakeMemoryClip(MakeVideoInfo(6, 2, CS_YUY2, 1));
};

TEST_P(PluginErrors, OtherWordsThanValueOrLightnessAreRejected) {
  // Near misses: words cut short, words with extra letters, blanks or a tab at either end, and a
  // letter outside ASCII. Letter case is the only difference allowed; nothing is trimmed and no
  // prefix is accepted.
  for (const char* k : {"", "bright", "brightness", "values", "valu", "light", "lightnes",
                        "lightness ", " value", "value\t", "hsv", "v\xc3\xa4lue"}) {
    EXPECT_EQ(Error("Tinctora", rgb, {{"brightness", k}}), kBadKeyword) << '"' << k << '"';
  }
}

TEST_P(PluginErrors, NonRgbClipsAreRejectedBeforeTheKeyword) {
  EXPECT_EQ(Error("Tinctora", yuy2), kNeedsRgbTinctora);
  EXPECT_EQ(Error("Tinctessa", yuy2), kNeedsRgbTinctora);
  EXPECT_EQ(Error("Tinctivo", yuy2), kNeedsRgbTinctivo);
  // Both the clip and the word are wrong here, and the clip's error must be the one reported.
  EXPECT_EQ(Error("Tinctora", yuy2, {{"brightness", "bright"}}), kNeedsRgbTinctora);
  EXPECT_EQ(Error("Tinctora", yuy2, {{"brightness", "lightness"}, {"hue", 4}}), kNeedsRgbTinctora);
}

TEST_P(PluginErrors, AFilterHoldsItsSourceUntilReleased) {
  EXPECT_EQ(rgb->RefCount(), 1);
  {
    const PClip filter = host.Invoke("Tinctivo", {rgb}).AsClip();
    // One reference is the fixture's and one the filter's; the temporaries of the call are gone by
    // now.
    EXPECT_EQ(rgb->RefCount(), 2);
    EXPECT_EQ(filter->RefCount(), 1);
  }
  EXPECT_EQ(rgb->RefCount(), 1);
  // This call fails on its keyword with a valid RGB clip, so the count below shows that a rejected
  // call keeps no hold on it.
  EXPECT_EQ(Error("Tinctora", rgb, {{"brightness", "nope"}}), kBadKeyword);
  EXPECT_EQ(rgb->RefCount(), 1);
}

#ifdef _WIN32
// Under Win32 a C++ exception thrown by the host cannot unwind through a DLL built here (each
// module has its own DWARF unwinder): the process would terminate. Hosts there leave by discarding
// frames.
const auto kUnwindings = ::testing::Values(ErrorUnwinding::kDiscardFrames);
#else
const auto kUnwindings =
    ::testing::Values(ErrorUnwinding::kException, ErrorUnwinding::kDiscardFrames);
#endif

// The returned word ends the test's name, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(BothWays, PluginErrors, kUnwindings, [](const auto& info) {
  return info.param == ErrorUnwinding::kException ? "Exception" : "DiscardFrames";
});

}  // namespace
}  // namespace tinct::test
