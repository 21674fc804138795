#include "core/intensity.h"

#include <algorithm>

#include "core/fast_path/derived_tables.h"
#include "core/fast_path/forms.h"
#include "core/int_range.h"

namespace tinct {
namespace {

// Only the intensity product can leave 32 bits: S and I are clamped to full scale before
// anything else uses them, and satFix x 255 fits because the conversion saturates.
bool FitsIn32Bits(const FixedParams& fx) {
  Int32Watch w;
  const IntRange product =
      w(w(Point(IntensityTransform::intensityFactor) * IntRange{0, 765}) * Point(fx.contFix));
  w(w(w(product + Point(512)) >> 10) + Point(fx.brightFix));
  return w.Fits();
}

struct SectorSign {
  int sector, sign;
};

// The source sector by the order of the channels; the first matching row wins.
inline SectorSign SourceSector(int r, int g, int b) {
  if ((r > g && g >= b) || (r == g && g == b)) return {0, +1};
  if (g >= r && r > b) return {1, -1};
  if (g > b && b >= r) return {2, +1};
  if (b >= g && g > r) return {3, -1};
  if (b > r && r >= g) return {4, +1};
  return {5, -1};  // r >= b > g
}

}  // namespace

bool IntensityTransform::NeedsWideFor(const Parameters& params) {
  return !FitsIn32Bits(ConvertParameters(params));
}

IntensityTransform::IntensityTransform(const Parameters& params,
                                       const fast_path::FastPathChoice& choice) {
  const FixedParams fx = ConvertParameters(params);
  IntensityTables& t = tables_;
  t.satFix = fx.satFix;
  t.brightFix = fx.brightFix;
  t.contFix = fx.contFix;
  BuildHueFromDiff(params.hue, 0, 256, t.hueFromDiff.data());
  BuildHueSector(t.hueSector);
  for (int i = 0; i < 1024; ++i) t.thirds[i] = static_cast<int32_t>(i * 0.3333333333333333 + 0.5);
  needsWide_ = !FitsIn32Bits(fx);

  fast_.level = needsWide_ ? SimdLevel::kScalar : choice.level;
  fast_.ranking = choice.ranking;
  if (fast_.level != SimdLevel::kScalar &&
      !(fast_path::SectorsStepBySixty(t.hueSector) && fast_path::ThirdsByProduct(t.thirds)))
    fast_.level = SimdLevel::kScalar;
  fast_.rows = fast_path::SelectIntensityRows(fast_.level);
  if (!fast_.rows.rows[fast_path::kRead][0]) fast_.level = SimdLevel::kScalar;
  fast_.hueAngles = fast_path::HueAnglesOf(ReduceHue(params.hue), 0);  // hue +0..+60 degrees
  ChooseFastPathReads();
}

void IntensityTransform::ChooseFastPathReads() {
  fast_.hueCodes = fast_path::kRead;
  if (fast_.level == SimdLevel::kScalar) return;
  const IntensityTables& t = tables_;
  const fast_path::IntensityRows& rows = fast_.rows;
  // The fastest form on this machine that the level offers and these tables allow.
  fast_.hueCodes =
      fast_path::FirstProven(
          fast_.ranking,
          [&rows](fast_path::Forms f) {
            return f.quotients == fast_path::kRead && rows.rows[f.hueCodes][0];
          },
          [&](fast_path::CellSource s) {
            return fast_path::HueCodesByArithmeticMatch(rows.hueCodes[s], fast_.hueAngles,
                                                        t.hueFromDiff.data(), 0, 256, t.hueSector);
          },
          [](fast_path::CellSource) { return false; })
          .hueCodes;
  if (fast_.hueCodes == fast_path::kRead)
    fast_path::BuildHueCodes(t.hueFromDiff.data(), 0, 256, t.hueSector, fast_.hueCode.data());
}

fast_path::IntensityArgs IntensityTransform::KernelArgs() const {
  const auto scale =
      static_cast<int32_t>(uint32_t{intensityFactor} * static_cast<uint32_t>(tables_.contFix));
  return {fast_.hueCode.data(), tables_.satFix, tables_.brightFix, scale, fast_.hueAngles};
}

template <class Wide>
Bgr IntensityTransform::Pixel(int b, int g, int r) const {
  const IntensityTables& t = tables_;
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int s = r + g + b;
  const int mid = s - mx - mn;
  const int d = s >= 3 * mid ? (3 * mx - s) >> 1 : (s - 3 * mn) >> 1;
  const SectorSign src = SourceSector(r, g, b);
  const int row = (d - src.sign * (s - 3 * mid)) >> 1;
  const int32_t code = t.hueSector[NormaliseHue(t.hueFromDiff[row][d] + 60 * src.sector)];
  const int sector = code >> 9;
  const int f = code & 511;

  const int32_t amp = Clamp<int32_t>(t.satFix * d, 0, kFullScale);
  const int32_t i3 =
      3 * static_cast<int32_t>(Clamp<Wide>(
              ((Wide{intensityFactor * s} * t.contFix + 512) >> 10) + t.brightFix, 0, kFullScale));

  auto part = [amp](int k) { return (2 * k * amp + 256) >> 9; };
  auto plus = [&](int k) { return Third((i3 + part(k) + 256) >> 9); };
  auto minus = [&](int k) { return Third((i3 - part(k) + 256) >> 9); };
  const int32_t lo = Third((i3 + 256 - 2 * amp) >> 9);
  const int32_t hi = Third((i3 + 2 * amp + 256) >> 9);

  // Mirror odd sectors so the colour always moves away from the sector's starting colour.
  const int pos = (sector & 1) ? 512 - f : f;
  const int32_t a = plus(pos - 256);
  const int32_t c = pos >= 256 ? plus(768 - pos) : minus(pos + 256);
  int32_t red, green, blue;
  if (pos >= 256) {
    switch (sector) {
      case 0:
        red = c, green = a, blue = lo;
        break;
      case 1:
        red = a, green = c, blue = lo;
        break;
      case 2:
        red = lo, green = c, blue = a;
        break;
      case 3:
        red = lo, green = a, blue = c;
        break;
      case 4:
        red = a, green = lo, blue = c;
        break;
      default:
        red = c, green = lo, blue = a;
        break;
    }
  } else {
    switch (sector) {
      case 0:
        red = hi, green = a, blue = c;
        break;
      case 1:
        red = a, green = hi, blue = c;
        break;
      case 2:
        red = c, green = hi, blue = a;
        break;
      case 3:
        red = c, green = a, blue = hi;
        break;
      case 4:
        red = a, green = c, blue = hi;
        break;
      default:
        red = hi, green = c, blue = a;
        break;
    }
  }
  // Thirds reach 341, so this clamp bites; no shift: these are already levels.
  return Bgr{static_cast<uint8_t>(Clamp(blue, 0, 255)), static_cast<uint8_t>(Clamp(green, 0, 255)),
             static_cast<uint8_t>(Clamp(red, 0, 255))};
}

// Flattened: called, Pixel returned its three bytes through the stack, stored a byte at a
// time and read back wider, a read no store forwards to (once per pixel on 32-bit x86, twice on
// x86-64).
template <class Wide>
[[gnu::flatten]] void IntensityTransform::ProcessWith(const FrameView& frame) const {
  ProcessFrame(frame, [this](int b, int g, int r) { return Pixel<Wide>(b, g, r); });
}

template <class Wide>
[[gnu::flatten]] void IntensityTransform::ProcessPlanarWith(const PlanarFrameView& frame) const {
  ProcessPlanarFrame(frame, [this](int b, int g, int r) { return Pixel<Wide>(b, g, r); });
}

Bgr IntensityTransform::TransformPixel(int b, int g, int r) const {
  return needsWide_ ? Pixel<int64_t>(b, g, r) : Pixel<int32_t>(b, g, r);
}

void IntensityTransform::Process(const FrameView& frame) const {
  // The fast path only where 32-bit lanes cannot overflow, and for the kernels' pixel layouts.
  const int layout = fast_path::KernelLayout(frame.pixelStep, frame.order);
  if (!needsWide_ && fast_.level != SimdLevel::kScalar && layout >= 0) {
    const fast_path::IntensityRow row = fast_.rows.rows[fast_.hueCodes][layout];
    const fast_path::IntensityArgs args = KernelArgs();
    ForEachRow(frame,
               [&](const uint8_t* in, uint8_t* out, int pixels) { row(args, in, out, pixels); });
    return;
  }
  needsWide_ ? ProcessWith<int64_t>(frame) : ProcessWith<int32_t>(frame);
}

void IntensityTransform::ProcessPlanar(const PlanarFrameView& frame) const {
  if (!needsWide_ && fast_.level != SimdLevel::kScalar) {
    const fast_path::IntensityPlanarRow row = fast_.rows.planar[fast_.hueCodes];
    const fast_path::IntensityArgs args = KernelArgs();
    ForEachPlanarRow(frame, [&](const PlanarRow& r, int pixels) { row(args, r, pixels); });
    return;
  }
  needsWide_ ? ProcessPlanarWith<int64_t>(frame) : ProcessPlanarWith<int32_t>(frame);
}

}  // namespace tinct
