// A clip the functions refuse is refused with a conversion to paste. Each case builds the clip in
// the genuine core, reads the message, runs the conversion the message prints on that clip (as
// parsed from the text, not a copy kept here), gives the result to the same function and fetches
// every frame: resize's errors come only then. The messages are pinned, so their reasons and
// assumptions are read here too.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "remedy.h"
#include "test_support.h"

namespace tinct::vstest {
namespace {

struct Part {
  uint32_t format;
  int width;
  int height;
};

struct Refusal {
  const char* name;
  const char* function;
  std::vector<Part>
      parts;       // one std.BlankClip of 2 frames, or std.Splice(mismatch=1) of 1-frame parts
  bool varformat;  // std.BlankClip(varformat=1)
  std::vector<Arg> props;  // std.SetFrameProps, before resizedTo
  uint32_t resizedTo;      // 0, or core.resize.Bicubic(clip, format=resizedTo) last
  std::string message;
  bool runs;  // false: the message offers nothing that fits this clip, and says so
};

std::ostream& operator<<(std::ostream& os, const Refusal& c) { return os << c.name; }

// 32-bit integer formats, which have no preset: an id as the header composes them.
constexpr uint32_t kRgb96 = (uint32_t{cfRGB} << 28) | (uint32_t{stInteger} << 24) | (32u << 16);
constexpr uint32_t kYuv444P32 = (uint32_t{cfYUV} << 28) | (uint32_t{stInteger} << 24) | (32u << 16);
// Integer depths with no preset: 17-bit RGB (resize reads none), 11-bit 4:2:0, 13-bit grey.
constexpr uint32_t kRgb51 = (uint32_t{cfRGB} << 28) | (uint32_t{stInteger} << 24) | (17u << 16);
constexpr uint32_t kYuv420P11 =
    (uint32_t{cfYUV} << 28) | (uint32_t{stInteger} << 24) | (11u << 16) | (1u << 8) | 1u;
constexpr uint32_t kGray13 = (uint32_t{cfGray} << 28) | (uint32_t{stInteger} << 24) | (13u << 16);

const std::string kNeedsRgb = "Tinctora requires RGB input";
const std::string kName = "; name the clip's own matrix if it differs)";
const std::string kMixed =
    "; a clip that mixes YUV and RGB frames needs its parts converted apart (std.Trim, then "
    "std.Splice)";
const std::string kDepth =
    "resize does not read 32-bit integer samples, so have the filter that makes the clip give "
    "RGB of 8 to 16 bits, RGBH or RGBS, or 16 bits or fewer for resize to convert";

std::string Yuv(const std::string& function, const std::string& format, const std::string& rest,
                const std::string& needs = kNeedsRgb) {
  return function + ": " + needs + "; the clip is " + format + ": convert it with " + rest;
}

const std::vector<Refusal>& Cases() {
  static const std::vector<Refusal> cases = {
      // YUV whose frames say nothing of the matrix: resize must be told, and the size decides.
      {"yuv420p8_hd_untagged",
       "Tinctora",
       {{pfYUV420P8, 1920, 1080}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"709\") (frame 0 carries no "
           "_Matrix, so BT.709 is assumed, as usual at 1920 x 1080" +
               kName),
       true},
      {"yuv420p8_ntsc_untagged_tinctessa",
       "Tinctessa",
       {{pfYUV420P8, 720, 480}},
       false,
       {},
       0,
       Yuv("Tinctessa", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 720 x 480" +
               kName),
       true},
      {"yuv420p10_720p_tinctivo",
       "Tinctivo",
       {{pfYUV420P10, 1280, 720}},
       false,
       {},
       0,
       Yuv("Tinctivo", "YUV420P10",
           "core.resize.Bicubic(clip, format=vs.RGB30, matrix_in_s=\"709\") (frame 0 carries no "
           "_Matrix, so BT.709 is assumed, as usual at 1280 x 720" +
               kName,
           "Tinctivo requires RGB input"),
       true},
      {"yuv422p8_largest_sd",
       "Tinctora",
       {{pfYUV422P8, 1024, 576}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV422P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 1024 x 576" +
               kName),
       true},
      {"yuv444p16_wider_than_sd",
       "Tinctora",
       {{pfYUV444P16, 1025, 576}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV444P16",
           "core.resize.Bicubic(clip, format=vs.RGB48, matrix_in_s=\"709\") (frame 0 carries no "
           "_Matrix, so BT.709 is assumed, as usual at 1025 x 576" +
               kName),
       true},
      {"yuv420p12_pal",
       "Tinctessa",
       {{pfYUV420P12, 720, 576}},
       false,
       {},
       0,
       Yuv("Tinctessa", "YUV420P12",
           "core.resize.Bicubic(clip, format=vs.RGB36, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 720 x 576" +
               kName),
       true},
      // A depth the vs module names no RGB format for: the next one up holds it.
      {"yuv420p11_composed",
       "Tinctora",
       {{kYuv420P11, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV420P11",
           "core.resize.Bicubic(clip, format=vs.RGB36, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 64 x 48" +
               kName + "; RGB36 holds its 11 bits, as vs names no RGB33"),
       true},
      {"yuv411p8",
       "Tinctora",
       {{pfYUV411P8, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV411P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 64 x 48" +
               kName),
       true},
      {"yuv410p8",
       "Tinctivo",
       {{pfYUV410P8, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctivo", "YUV410P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 64 x 48" +
               kName,
           "Tinctivo requires RGB input"),
       true},
      {"yuv440p8",
       "Tinctora",
       {{pfYUV440P8, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV440P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 64 x 48" +
               kName),
       true},
      {"yuv420ps_float_hd",
       "Tinctora",
       {{pfYUV420PS, 1920, 1080}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV420PS",
           "core.resize.Bicubic(clip, format=vs.RGBS, matrix_in_s=\"709\") (frame 0 carries no "
           "_Matrix, so BT.709 is assumed, as usual at 1920 x 1080" +
               kName),
       true},
      {"yuv444ph_half",
       "Tinctessa",
       {{pfYUV444PH, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctessa", "YUV444PH",
           "core.resize.Bicubic(clip, format=vs.RGBH, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 64 x 48" +
               kName),
       true},
      {"yuv422p10_matrix_unspecified",
       "Tinctora",
       {{pfYUV422P10, 1920, 1080}},
       false,
       {I("_Matrix", 2)},
       0,
       Yuv("Tinctora", "YUV422P10",
           "core.resize.Bicubic(clip, format=vs.RGB30, matrix_in_s=\"709\") (frame 0's _Matrix is "
           "2, unspecified, so BT.709 is assumed, as usual at 1920 x 1080" +
               kName),
       true},
      {"yuv420p8_matrix_as_text",
       "Tinctora",
       {{pfYUV420P8, 64, 48}},
       false,
       {D("_Matrix", "709")},
       0,
       Yuv("Tinctora", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0's _Matrix is "
           "not an integer, so BT.601 is assumed, as usual at 64 x 48" +
               kName),
       true},
      // A usable tag is what resize converts with, whatever the call says.
      {"yuv420p8_sd_tagged_709",
       "Tinctora",
       {{pfYUV420P8, 720, 480}},
       false,
       {I("_Matrix", 1)},
       0,
       Yuv("Tinctora", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24) (resize takes the matrix from the frames: "
           "frame 0's _Matrix is 1 (709))"),
       true},
      {"yuv420p8_hd_tagged_470bg",
       "Tinctivo",
       {{pfYUV420P8, 1920, 1080}},
       false,
       {I("_Matrix", 5)},
       0,
       Yuv("Tinctivo", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24) (resize takes the matrix from the frames: "
           "frame 0's _Matrix is 5 (470bg))",
           "Tinctivo requires RGB input"),
       true},
      {"yuv420p10_tagged_2020ncl",
       "Tinctora",
       {{pfYUV420P10, 64, 48}},
       false,
       {I("_Matrix", 9)},
       0,
       Yuv("Tinctora", "YUV420P10",
           "core.resize.Bicubic(clip, format=vs.RGB30) (resize takes the matrix from the frames: "
           "frame 0's _Matrix is 9 (2020ncl))"),
       true},
      // A tag resize refuses for YUV fails whatever the call says: the remedy takes it off.
      {"yuv420p8_tagged_rgb",
       "Tinctora",
       {{pfYUV420P8, 1920, 1080}},
       false,
       {I("_Matrix", 0)},
       0,
       Yuv("Tinctora", "YUV420P8",
           "core.resize.Bicubic(core.std.RemoveFrameProps(clip, props=\"_Matrix\"), "
           "format=vs.RGB24, matrix_in_s=\"709\") (frame 0's _Matrix is 0 (rgb), which resize "
           "refuses for YUV, so it is removed and BT.709 is assumed, as usual at 1920 x 1080" +
               kName),
       true},
      {"yuv422p8_tagged_reserved",
       "Tinctessa",
       {{pfYUV422P8, 64, 48}},
       false,
       {I("_Matrix", 3)},
       0,
       Yuv("Tinctessa", "YUV422P8",
           "core.resize.Bicubic(core.std.RemoveFrameProps(clip, props=\"_Matrix\"), "
           "format=vs.RGB24, matrix_in_s=\"170m\") (frame 0's _Matrix is 3, which resize refuses "
           "for YUV, so it is removed and BT.601 is assumed, as usual at 64 x 48" +
               kName),
       true},
      // Matrices that need the transfer or primaries as well, when the frames lack them.
      {"yuv420p10_ictcp",
       "Tinctora",
       {{pfYUV420P10, 64, 48}},
       false,
       {I("_Matrix", 14)},
       0,
       Yuv("Tinctora", "YUV420P10",
           "core.resize.Bicubic(clip, format=vs.RGB30, transfer_in_s=\"st2084\", "
           "primaries_in_s=\"2020\") (resize takes the matrix from the frames: frame 0's _Matrix "
           "is 14 (ictcp), which needs the transfer and primaries too, and frame 0 carries "
           "neither, so transfer st2084 and primaries 2020 are assumed: name the clip's own if "
           "they differ)"),
       true},
      {"yuv420p10_ictcp_hlg",
       "Tinctora",
       {{pfYUV420P10, 64, 48}},
       false,
       {I("_Matrix", 14), I("_Transfer", 18)},
       0,
       Yuv("Tinctora", "YUV420P10",
           "core.resize.Bicubic(clip, format=vs.RGB30, primaries_in_s=\"2020\") (resize takes the "
           "matrix from the frames: frame 0's _Matrix is 14 (ictcp), which needs the primaries "
           "too, and frame 0 carries none, so primaries 2020 are assumed: name the clip's own if "
           "they differ)"),
       true},
      {"yuv420p10_2020cl",
       "Tinctessa",
       {{pfYUV420P10, 64, 48}},
       false,
       {I("_Matrix", 10)},
       0,
       Yuv("Tinctessa", "YUV420P10",
           "core.resize.Bicubic(clip, format=vs.RGB30, transfer_in_s=\"709\") (resize takes the "
           "matrix from the frames: frame 0's _Matrix is 10 (2020cl), which needs the transfer "
           "too, and frame 0 carries none, so transfer 709 is assumed: name the clip's own if it "
           "differs)"),
       true},
      {"yuv444p8_chromancl",
       "Tinctora",
       {{pfYUV444P8, 64, 48}},
       false,
       {I("_Matrix", 12)},
       0,
       Yuv("Tinctora", "YUV444P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, primaries_in_s=\"2020\") (resize takes the "
           "matrix from the frames: frame 0's _Matrix is 12 (chromancl), which needs the "
           "primaries too, and frame 0 carries none, so primaries 2020 are assumed: name the "
           "clip's own if they differ)"),
       true},
      {"yuv444p8_chromacl",
       "Tinctora",
       {{pfYUV444P8, 64, 48}},
       false,
       {I("_Matrix", 13)},
       0,
       Yuv("Tinctora", "YUV444P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, transfer_in_s=\"709\", "
           "primaries_in_s=\"2020\") (resize takes the matrix from the frames: frame 0's _Matrix "
           "is 13 (chromacl), which needs the transfer and primaries too, and frame 0 carries "
           "neither, so transfer 709 and primaries 2020 are assumed: name the clip's own if they "
           "differ)"),
       true},
      // Grey has no matrix to choose.
      {"gray8",
       "Tinctora",
       {{pfGray8, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctora", "Gray8", "core.resize.Point(clip, format=vs.RGB24)"),
       true},
      {"gray16_tinctessa_names_tinctora",
       "Tinctessa",
       {{pfGray16, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctessa", "Gray16", "core.resize.Point(clip, format=vs.RGB48)"),
       true},
      {"grays",
       "Tinctivo",
       {{pfGrayS, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctivo", "GrayS", "core.resize.Point(clip, format=vs.RGBS)",
           "Tinctivo requires RGB input"),
       true},
      {"grayh_tagged_709",
       "Tinctora",
       {{pfGrayH, 64, 48}},
       false,
       {I("_Matrix", 1)},
       0,
       Yuv("Tinctora", "GrayH", "core.resize.Point(clip, format=vs.RGBH)"),
       true},
      {"gray13_composed",
       "Tinctivo",
       {{kGray13, 64, 48}},
       false,
       {},
       0,
       Yuv("Tinctivo", "Gray13",
           "core.resize.Point(clip, format=vs.RGB42); RGB42 holds its 13 bits, as vs names no "
           "RGB39",
           "Tinctivo requires RGB input"),
       true},
      {"gray16_tagged_rgb",
       "Tinctora",
       {{pfGray16, 64, 48}},
       false,
       {I("_Matrix", 0)},
       0,
       Yuv("Tinctora", "Gray16",
           "core.resize.Point(core.std.RemoveFrameProps(clip, props=\"_Matrix\"), "
           "format=vs.RGB48) (frame 0's _Matrix is 0 (rgb), which resize refuses for Gray, so it "
           "is removed)"),
       true},
      {"gray8_tagged_rgb",
       "Tinctora",
       {{pfGray8, 64, 48}},
       false,
       {I("_Matrix", 0)},
       0,
       Yuv("Tinctora", "Gray8",
           "core.resize.Point(core.std.RemoveFrameProps(clip, props=\"_Matrix\"), "
           "format=vs.RGB24) (frame 0's _Matrix is 0 (rgb), which resize refuses for Gray, so it "
           "is removed)"),
       true},
      // Samples resize cannot read: no conversion in the core, and the message says so.
      {"rgb96",
       "Tinctora",
       {{kRgb96, 64, 48}},
       false,
       {},
       0,
       "Tinctora: RGB96 is not supported, only RGB of 8 to 16 bits, RGBH and RGBS, and " + kDepth,
       false},
      {"rgb51",
       "Tinctessa",
       {{kRgb51, 64, 48}},
       false,
       {},
       0,
       "Tinctessa: RGB51 is not supported, only RGB of 8 to 16 bits, RGBH and RGBS, and resize "
       "does not read 17-bit integer samples, so have the filter that makes the clip give RGB of "
       "8 to 16 bits, RGBH or RGBS, or 16 bits or fewer for resize to convert",
       false},
      {"yuv444p32",
       "Tinctora",
       {{kYuv444P32, 64, 48}},
       false,
       {},
       0,
       "Tinctora: " + kNeedsRgb + "; the clip is YUV444P32, and " + kDepth,
       false},
      {"gray32",
       "Tinctivo",
       {{pfGray32, 64, 48}},
       false,
       {},
       0,
       "Tinctivo: Tinctivo requires RGB input; the clip is Gray32, and " + kDepth,
       false},
      // Formats that vary: the remedy follows frame 0, and says for which clips it holds.
      {"varformat_yuv420p8",
       "Tinctora",
       {{pfYUV420P8, 64, 48}},
       true,
       {},
       0,
       "Tinctora: " + kNeedsRgb +
           "; the clip's format varies from frame to frame (frame 0 is YUV420P8): if every frame "
           "is YUV or Gray, convert it with core.resize.Bicubic(clip, format=vs.RGB24, "
           "matrix_in_s=\"170m\") (frame 0 carries no _Matrix, so BT.601 is assumed, as usual at "
           "64 x 48 (frame 0's size)" +
           kName + kMixed,
       true},
      {"varformat_rgb24",
       "Tinctessa",
       {{pfRGB24, 64, 48}},
       true,
       {},
       0,
       "Tinctessa: " + kNeedsRgb +
           "; the clip's format varies from frame to frame (frame 0 is RGB24): if no frame is YUV, "
           "convert it with core.resize.Point(clip, format=vs.RGB24)" +
           kMixed,
       true},
      {"varformat_yuv420p10",
       "Tinctivo",
       {{pfYUV420P10, 64, 48}},
       true,
       {},
       0,
       "Tinctivo: Tinctivo requires RGB input; the clip's format varies from frame to frame "
       "(frame 0 is YUV420P10): if every frame is YUV or Gray, convert it with "
       "core.resize.Bicubic(clip, format=vs.RGB30, matrix_in_s=\"170m\") (frame 0 carries no "
       "_Matrix, so BT.601 is assumed, as usual at 64 x 48 (frame 0's size)" +
           kName + kMixed,
       true},
      {"varformat_rgbs",
       "Tinctora",
       {{pfRGBS, 64, 48}},
       true,
       {},
       0,
       "Tinctora: " + kNeedsRgb +
           "; the clip's format varies from frame to frame (frame 0 is RGBS): if no frame is YUV, "
           "convert it with core.resize.Point(clip, format=vs.RGBS)" +
           kMixed,
       true},
      {"mixed_yuv_then_gray",
       "Tinctora",
       {{pfYUV420P8, 1920, 1080}, {pfGray8, 1920, 1080}},
       false,
       {},
       0,
       "Tinctora: " + kNeedsRgb +
           "; the clip's format varies from frame to frame (frame 0 is YUV420P8): if every frame "
           "is YUV or Gray, convert it with core.resize.Bicubic(clip, format=vs.RGB24, "
           "matrix_in_s=\"709\") (frame 0 carries no _Matrix, so BT.709 is assumed, as usual at "
           "1920 x 1080 (frame 0's size)" +
           kName + kMixed,
       true},
      {"mixed_gray_then_rgb48",
       "Tinctivo",
       {{pfGray8, 64, 48}, {pfRGB48, 64, 48}},
       false,
       {},
       0,
       "Tinctivo: Tinctivo requires RGB input; the clip's format varies from frame to frame "
       "(frame 0 is Gray8): if no frame is YUV, convert it with core.resize.Point(clip, "
       "format=vs.RGB24)" +
           kMixed,
       true},
      {"mixed_rgb_then_yuv",
       "Tinctora",
       {{pfRGB24, 64, 48}, {pfYUV420P8, 64, 48}},
       false,
       {},
       0,
       "Tinctora: " + kNeedsRgb +
           "; the clip's format varies from frame to frame (frame 0 is RGB24): if no frame is YUV, "
           "convert it with core.resize.Point(clip, format=vs.RGB24)" +
           kMixed,
       false},
      // A size that varies: frame 0's stands for it, and resize keeps each frame's.
      {"varsize_yuv420p8",
       "Tinctora",
       {{pfYUV420P8, 720, 480}, {pfYUV420P8, 1920, 1080}},
       false,
       {},
       0,
       Yuv("Tinctora", "YUV420P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 carries no "
           "_Matrix, so BT.601 is assumed, as usual at 720 x 480 (frame 0's size; the clip's "
           "varies)" +
               kName),
       true},
      // Frame 0 fails upstream: the message says so, and nothing is left behind.
      {"yuv444p8_frame0_fails",
       "Tinctora",
       {{pfYUV420P8, 64, 48}},
       false,
       {I("_ChromaLocation", 99)},
       pfYUV444P8,
       Yuv("Tinctora", "YUV444P8",
           "core.resize.Bicubic(clip, format=vs.RGB24, matrix_in_s=\"170m\") (frame 0 could not be "
           "read (Resize error 2049: unrecognized chroma location), so BT.601 is assumed, as usual "
           "at 64 x 48" +
               kName),
       false},
  };
  return cases;
}

// The refused clip, built with the core's own filters.
VSNode* Build(Session& s, const Refusal& c) {
  std::vector<VSNode*> parts;
  for (const Part& p : c.parts) {
    std::vector<Arg> blank = {I("width", p.width), I("height", p.height), I("format", p.format),
                              I("length", c.parts.size() == 1 ? 2 : 1)};
    if (c.varformat) blank.push_back(I("varformat", 1));
    Session::Result b = s.InvokeStd("BlankClip", blank);
    EXPECT_EQ(b.error, "");
    parts.push_back(b.node);
  }
  VSNode* clip = parts[0];
  if (parts.size() > 1) {
    std::vector<Arg> splice;
    for (VSNode* p : parts) splice.push_back(N("clips", p));
    splice.push_back(I("mismatch", 1));
    Session::Result r = s.InvokeStd("Splice", splice);
    EXPECT_EQ(r.error, "");
    for (VSNode* p : parts) s.api->freeNode(p);
    clip = r.node;
  }
  if (!c.props.empty()) {
    Session::Result r = s.InvokeNamespace("std", "SetFrameProps", clip, c.props);
    EXPECT_EQ(r.error, "");
    s.api->freeNode(clip);
    clip = r.node;
  }
  if (c.resizedTo) {
    Session::Result r = s.InvokeNamespace("resize", "Bicubic", clip, {I("format", c.resizedTo)});
    EXPECT_EQ(r.error, "");
    s.api->freeNode(clip);
    clip = r.node;
  }
  return clip;
}

class Remedies : public ::testing::TestWithParam<Refusal> {};

TEST_P(Remedies, PrintedConversionWorksWhenRun) {
  const Refusal& c = GetParam();
  Session s;
  LoadTinct(s);
  VSNode* clip = Build(s, c);
  ASSERT_NE(clip, nullptr);
  const Session::Result refused = s.Invoke(c.function, clip, {});
  EXPECT_EQ(refused.node, nullptr);
  s.api->freeNode(refused.node);
  EXPECT_EQ(refused.error, c.message);

  const std::string remedy = RemedyIn(refused.error);
  if (c.runs) {
    ASSERT_NE(remedy, "") << refused.error;
    const Session::Result converted = RunRemedy(s, remedy, clip);
    ASSERT_EQ(converted.error, "") << remedy;
    const Session::Result adjusted = s.Invoke(c.function, converted.node, {F("hue", 20)});
    s.api->freeNode(converted.node);
    EXPECT_EQ(adjusted.error, "") << remedy;
    if (adjusted.node) {
      const int frames = s.api->getVideoInfo(adjusted.node)->numFrames;
      std::vector<int> numbers;
      for (int n = 0; n < frames; ++n) numbers.push_back(n);
      SCOPED_TRACE(remedy);  // a frame error names the conversion that was run
      for (const VSFrame* f : s.Frames(adjusted.node, numbers)) s.api->freeFrame(f);
      s.api->freeNode(adjusted.node);
    }
  }
  s.api->freeNode(clip);
  ExpectCleanShutdown(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, Remedies, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Refusal>& i) {
                           return std::string(i.param.name);
                         });

// The message reads frame 0 with a synchronous request. A script may create filters inside a
// frame request (std.FrameEval), on the core's worker threads: the refusal must come there too,
// with the same text, and every frame of the outer clip must still arrive.
struct EvalState {
  Session* s;
  VSNode* yuv;
  VSNode* rgb;
  std::mutex m;
  std::vector<std::string> errors;
};

void VS_CC EvalFrame(const VSMap*, VSMap* out, void* userData, VSCore*, const VSAPI* api) {
  EvalState& e = *static_cast<EvalState*>(userData);
  const Session::Result r = e.s->Invoke("Tinctora", e.yuv, {});
  api->freeNode(r.node);
  {
    const std::lock_guard<std::mutex> lock(e.m);
    e.errors.push_back(r.error);
  }
  api->mapSetNode(out, "val", e.rgb, maReplace);
}

TEST(Remedies, RefusedInsideAFrameRequest) {
  Session s(2);
  LoadTinct(s);
  Session::Result yuv =
      s.InvokeStd("BlankClip", {I("width", 1920), I("height", 1080), I("format", pfYUV420P8)});
  Session::Result rgb = s.InvokeStd(
      "BlankClip", {I("width", 64), I("height", 48), I("format", pfRGB24), I("length", 12)});
  ASSERT_EQ(yuv.error + rgb.error, "");
  const std::string direct = s.Invoke("Tinctora", yuv.node, {}).error;
  EXPECT_NE(RemedyIn(direct), "");

  EvalState state{&s, yuv.node, rgb.node, {}, {}};
  VSFunction* eval = s.api->createFunction(EvalFrame, &state, nullptr, s.core);
  VSMap* in = s.api->createMap();
  s.api->mapSetNode(in, "clip", rgb.node, maAppend);
  s.api->mapConsumeFunction(in, "eval", eval, maAppend);
  VSMap* out = s.api->invoke(s.api->getPluginByID("com.vapoursynth.std", s.core), "FrameEval", in);
  ASSERT_EQ(s.api->mapGetError(out), nullptr);
  VSNode* evaluated = s.api->mapGetNode(out, "clip", 0, nullptr);
  s.api->freeMap(out);
  s.api->freeMap(in);
  std::vector<int> numbers(12);
  for (int n = 0; n < 12; ++n) numbers[n] = n;
  for (const VSFrame* f : s.Frames(evaluated, numbers)) {
    EXPECT_NE(f, nullptr);
    s.api->freeFrame(f);
  }
  s.api->freeNode(evaluated);
  EXPECT_EQ(state.errors.size(), 12u);
  for (const std::string& e : state.errors) EXPECT_EQ(e, direct);
  s.api->freeNode(yuv.node);
  s.api->freeNode(rgb.node);
  ExpectCleanShutdown(s);
}

}  // namespace
}  // namespace tinct::vstest
