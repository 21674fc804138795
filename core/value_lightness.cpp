#include "core/value_lightness.h"

#include <algorithm>

#include "core/int_range.h"
#include "core/x86/derived_tables.h"

namespace tinct {
namespace {

// Every 32-bit intermediate of the per-pixel formulas, bounded over all pixels for these
// parameters. Interval bounds are conservative: a false "may overflow" only costs speed.
bool FitsIn32Bits(const FixedParams& fx, BrightnessMode mode) {
  Int32Watch w;
  const IntRange cont = Point(fx.contFix), bright = Point(fx.brightFix);
  // Cells read have n <= k, so a non-negative factor never exceeds satFix; a negative one
  // gives 255 x satFix in every cell but column 0.
  const IntRange s = fx.satFix >= 0 ? IntRange{0, fx.satFix} : IntRange{255LL * fx.satFix, 0};
  const IntRange level{0, kFullScale};
  IntRange chr, m;
  if (mode == BrightnessMode::kValue) {
    w(w(w(cont * IntRange{0, 255}) + bright));
    chr = w(w(level * s) + Point(256)) >> 9;
    m = w(level - chr);
  } else {
    w(bright + (w(cont * IntRange{0, 510}) >> 1));
    chr = w(w(w(Point(2) * level) * s) + Point(256)) >> 9;
    m = w(level - (chr >> 1));
  }
  w(w(m + chr) + Point(256));
  w(m + Point(256));
  w(w(m + (w(w(chr * IntRange{0, 512}) + Point(256)) >> 9)) + Point(256));
  return w.Fits();
}

}  // namespace

ValueLightnessTransform::ValueLightnessTransform(const Parameters& params, BrightnessMode mode,
                                                 std::optional<SimdLevel> simd)
    : brightnessMode(mode) {
  const FixedParams fx = ConvertParameters(params);
  satFix = fx.satFix;
  brightFix = fx.brightFix;
  contFix = fx.contFix;
  BuildHueFromDiff(params.hue, -256, 512, hueFromDiff.data());
  BuildHueSector(hueSector);
  // 255 x satFix stays inside int32 because the conversion saturates |sat| at 16384.
  const int64_t cap = 255LL * satFix;
  for (int n = 0; n < 256; ++n) {
    satQuotient[n][0] = 0;
    for (int k = 1; k < 256; ++k) {
      const int64_t v = static_cast<int32_t>((static_cast<double>(n) / k) * satFix + 0.5);
      const int64_t u = v >= 0 ? v : 0;
      satQuotient[n][k] = static_cast<int32_t>(cap < u ? cap : u);
    }
  }
  needsWide = !FitsIn32Bits(fx, mode);

  const SimdWork work = mode == BrightnessMode::kValue ? SimdWork::kValue : SimdWork::kLightness;
  simdLevel = needsWide ? SimdLevel::kScalar : ChooseSimdLevel(simd, work);
  if (simdLevel != SimdLevel::kScalar && !x86::SectorsStepBySixty(hueSector))
    simdLevel = SimdLevel::kScalar;
  rows = x86::SelectValueLightnessRows(simdLevel);
  if (!rows.value[x86::kRead][x86::kRead][0]) simdLevel = SimdLevel::kScalar;
  hueAngles = x86::HueAnglesOf(ReduceHue(params.hue), -60);  // hue -60..+60 degrees
  ChooseFastPathReads();
}

void ValueLightnessTransform::ChooseFastPathReads() {
  hueCodesHow = quotientsHow = x86::kRead;
  if (simdLevel == SimdLevel::kScalar) return;
  hueCodesHow = x86::HowToGetHueCodes(rows.hueCodes, hueAngles, hueFromDiff.data(), -256, 512,
                                      hueSector);
  quotientsHow = x86::HowToGetQuotients(rows.satQuotients, satFix, satQuotient);
  if (hueCodesHow == x86::kRead)
    x86::BuildHueCodes(hueFromDiff.data(), -256, 512, hueSector, hueCode.data());
}

x86::ValueLightnessArgs ValueLightnessTransform::KernelArgs() const {
  return {hueCode.data(), reinterpret_cast<const int32_t*>(satQuotient.data()), brightFix, contFix,
          hueAngles, satFix};
}

template <class Wide, BrightnessMode kMode>
Bgr ValueLightnessTransform::Transform(int b, int g, int r) const {
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int c = mx - mn;
  int32_t h;
  if (r == mx) {
    h = hueFromDiff[g - b + 256][c];
  } else if (g == mx) {
    h = hueFromDiff[b - r + 256][c] + 120;
  } else {
    h = hueFromDiff[r - g + 256][c] + 240;
  }
  const int32_t code = hueSector[NormaliseHue(h)];
  const int sector = code >> 9;
  const Wide f = code & 511;

  Wide chr, m;
  if constexpr (kMode == BrightnessMode::kValue) {
    const Wide s = satQuotient[c][mx];
    const Wide v = Clamp<Wide>(Wide{contFix} * mx + brightFix, 0, kFullScale);
    chr = (v * s + 256) >> 9;
    m = v - chr;
  } else {
    // The half of the source pixel picks both the saturation cell and the chroma formula.
    const int l2 = mx + mn;
    const bool dark = l2 <= 255;
    const Wide s = satQuotient[c][dark ? l2 : 510 - l2];
    const Wide l = Clamp<Wide>(Wide{brightFix} + ((Wide{contFix} * l2) >> 1), 0, kFullScale);
    chr = ((dark ? 2 * l : 2 * (kFullScale - l)) * s + 256) >> 9;
    m = l - (chr >> 1);
  }

  // Each candidate carries the +256 rounding term for the final shift.
  const Wide top = m + chr + 256;
  const Wide bot = m + 256;
  const Wide up = m + ((chr * f + 256) >> 9) + 256;
  const Wide down = m + ((chr * (512 - f) + 256) >> 9) + 256;
  Wide red, green, blue;
  switch (sector) {
    case 0: red = top, green = up, blue = bot; break;
    case 1: red = down, green = top, blue = bot; break;
    case 2: red = bot, green = top, blue = up; break;
    case 3: red = bot, green = down, blue = top; break;
    case 4: red = up, green = bot, blue = top; break;
    default: red = top, green = bot, blue = down; break;
  }
  return Bgr{ToLevel(blue), ToLevel(green), ToLevel(red)};
}

// Flattened: called, Transform returned its three bytes through the stack, stored a byte at a
// time and read back wider, a read no store forwards to (once per pixel on 32-bit x86, twice on
// x86-64).
template <class Wide, BrightnessMode kMode>
[[gnu::flatten]] void ValueLightnessTransform::ProcessWith(const FrameView& frame) const {
  ProcessFrame(frame, [this](int b, int g, int r) { return Transform<Wide, kMode>(b, g, r); });
}

Bgr ValueLightnessTransform::TransformPixel(int b, int g, int r) const {
  const bool value = brightnessMode == BrightnessMode::kValue;
  if (needsWide) {
    return value ? Transform<int64_t, BrightnessMode::kValue>(b, g, r)
                 : Transform<int64_t, BrightnessMode::kLightness>(b, g, r);
  }
  return value ? Transform<int32_t, BrightnessMode::kValue>(b, g, r)
               : Transform<int32_t, BrightnessMode::kLightness>(b, g, r);
}

void ValueLightnessTransform::Process(const FrameView& frame) const {
  const bool value = brightnessMode == BrightnessMode::kValue;
  // The fast path only where 32-bit lanes cannot overflow, and for the two pixel layouts.
  if (!needsWide && simdLevel != SimdLevel::kScalar &&
      (frame.pixelStep == 3 || frame.pixelStep == 4)) {
    const x86::ValueLightnessRow row = (value ? rows.value : rows.lightness)[hueCodesHow]
                                                                          [quotientsHow]
                                                                          [frame.pixelStep - 3];
    const x86::ValueLightnessArgs args = KernelArgs();
    ForEachRow(frame, [&](uint8_t* p, int pixels) { row(args, p, pixels); });
    return;
  }
  if (needsWide) {
    value ? ProcessWith<int64_t, BrightnessMode::kValue>(frame)
          : ProcessWith<int64_t, BrightnessMode::kLightness>(frame);
  } else {
    value ? ProcessWith<int32_t, BrightnessMode::kValue>(frame)
          : ProcessWith<int32_t, BrightnessMode::kLightness>(frame);
  }
}

}  // namespace tinct
