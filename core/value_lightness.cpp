#include "core/value_lightness.h"

#include <algorithm>

#include "core/fast_path/derived_tables.h"
#include "core/fast_path/forms.h"
#include "core/int_range.h"

namespace tinct {
namespace {

// Every 32-bit intermediate of the per-pixel formulas, bounded over all pixels for these
// parameters. Interval bounds are conservative: a false "may overflow" only costs speed.
bool FitsIn32Bits(const FixedParams& fx, Model model) {
  Int32Watch w;
  const IntRange cont = Point(fx.contFix), bright = Point(fx.brightFix);
  // Cells read have n <= k, so a non-negative factor never exceeds satFix; a negative one
  // gives 255 x satFix in every cell but column 0.
  const IntRange s = fx.satFix >= 0 ? IntRange{0, fx.satFix} : IntRange{255LL * fx.satFix, 0};
  const IntRange level{0, kFullScale};
  IntRange chr, m;
  if (model == Model::kValue) {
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

bool ValueLightnessTransform::NeedsWideFor(const Parameters& params, Model model) {
  return !FitsIn32Bits(ConvertParameters(params), model);
}

ValueLightnessTransform::ValueLightnessTransform(const Parameters& params, Model model,
                                                 const fast_path::FastPathChoice& choice)
    : model_(model) {
  const FixedParams fx = ConvertParameters(params);
  ValueLightnessTables& t = tables_;
  t.satFix = fx.satFix;
  t.brightFix = fx.brightFix;
  t.contFix = fx.contFix;
  BuildHueFromDiff(params.hue, -256, 512, t.hueFromDiff.data());
  BuildHueSector(t.hueSector);
  // 255 x satFix stays inside int32 because the conversion saturates |sat| at 16384.
  const int64_t cap = 255LL * t.satFix;
  for (int n = 0; n < 256; ++n) {
    t.satQuotient[n][0] = 0;
    for (int k = 1; k < 256; ++k) {
      const int64_t v = static_cast<int32_t>((static_cast<double>(n) / k) * t.satFix + 0.5);
      const int64_t u = v >= 0 ? v : 0;
      t.satQuotient[n][k] = static_cast<int32_t>(cap < u ? cap : u);
    }
  }
  needsWide_ = !FitsIn32Bits(fx, model);

  fast_.level = needsWide_ ? SimdLevel::kScalar : choice.level;
  fast_.ranking = choice.ranking;
  if (fast_.level != SimdLevel::kScalar && !fast_path::SectorsStepBySixty(t.hueSector))
    fast_.level = SimdLevel::kScalar;
  fast_.rows = fast_path::SelectValueLightnessRows(fast_.level);
  if (!fast_.rows.value[fast_path::kRead][fast_path::kRead][0]) fast_.level = SimdLevel::kScalar;
  fast_.hueAngles = fast_path::HueAnglesOf(ReduceHue(params.hue), -60);  // hue -60..+60 degrees
  ChooseFastPathReads();
}

void ValueLightnessTransform::ChooseFastPathReads() {
  fast_.hueCodes = fast_.quotients = fast_path::kRead;
  if (fast_.level == SimdLevel::kScalar) return;
  const ValueLightnessTables& t = tables_;
  const fast_path::ValueLightnessRows& rows = fast_.rows;
  // The fastest form on this machine that the level offers and these tables allow.
  const fast_path::Forms forms = fast_path::FirstProven(
      fast_.ranking,
      [&rows](fast_path::Forms f) { return rows.value[f.hueCodes][f.quotients][0] != nullptr; },
      [&](fast_path::CellSource s) {
        return fast_path::HueCodesByArithmeticMatch(rows.hueCodes[s], fast_.hueAngles,
                                                    t.hueFromDiff.data(), -256, 512, t.hueSector);
      },
      [&](fast_path::CellSource s) {
        // A negative factor caps every cell, which no arithmetic here gives.
        return t.satFix >= 0 &&
               fast_path::QuotientsByArithmeticMatch(rows.satQuotients[s], t.satFix, t.satQuotient);
      });
  fast_.hueCodes = forms.hueCodes;
  fast_.quotients = forms.quotients;
  if (fast_.hueCodes == fast_path::kRead)
    fast_path::BuildHueCodes(t.hueFromDiff.data(), -256, 512, t.hueSector, fast_.hueCode.data());
}

fast_path::ValueLightnessArgs ValueLightnessTransform::KernelArgs() const {
  return {fast_.hueCode.data(), reinterpret_cast<const int32_t*>(tables_.satQuotient.data()),
          tables_.brightFix,    tables_.contFix,
          fast_.hueAngles,      tables_.satFix};
}

template <class Wide, Model kModel>
Bgr ValueLightnessTransform::Pixel(int b, int g, int r) const {
  const ValueLightnessTables& t = tables_;
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  const int c = mx - mn;
  int32_t h;
  if (r == mx) {
    h = t.hueFromDiff[g - b + 256][c];
  } else if (g == mx) {
    h = t.hueFromDiff[b - r + 256][c] + 120;
  } else {
    h = t.hueFromDiff[r - g + 256][c] + 240;
  }
  const int32_t code = t.hueSector[NormaliseHue(h)];
  const int sector = code >> 9;
  const Wide f = code & 511;

  Wide chr, m;
  if constexpr (kModel == Model::kValue) {
    const Wide s = t.satQuotient[c][mx];
    const Wide v = Clamp<Wide>(Wide{t.contFix} * mx + t.brightFix, 0, kFullScale);
    chr = (v * s + 256) >> 9;
    m = v - chr;
  } else {
    // The half of the source pixel picks both the saturation cell and the chroma formula.
    const int l2 = mx + mn;
    const bool dark = l2 <= 255;
    const Wide s = t.satQuotient[c][dark ? l2 : 510 - l2];
    const Wide l = Clamp<Wide>(Wide{t.brightFix} + ((Wide{t.contFix} * l2) >> 1), 0, kFullScale);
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
    case 0:
      red = top, green = up, blue = bot;
      break;
    case 1:
      red = down, green = top, blue = bot;
      break;
    case 2:
      red = bot, green = top, blue = up;
      break;
    case 3:
      red = bot, green = down, blue = top;
      break;
    case 4:
      red = up, green = bot, blue = top;
      break;
    default:
      red = top, green = bot, blue = down;
      break;
  }
  return Bgr{ToLevel(blue), ToLevel(green), ToLevel(red)};
}

// Flattened: called, Pixel returned its three bytes through the stack, stored a byte at a
// time and read back wider, a read no store forwards to (once per pixel on 32-bit x86, twice on
// x86-64).
template <class Wide, Model kModel>
[[gnu::flatten]] void ValueLightnessTransform::ProcessWith(const FrameView& frame) const {
  ProcessFrame(frame, [this](int b, int g, int r) { return Pixel<Wide, kModel>(b, g, r); });
}

template <class Wide, Model kModel>
[[gnu::flatten]] void ValueLightnessTransform::ProcessPlanarWith(
    const PlanarFrameView& frame) const {
  ProcessPlanarFrame(frame, [this](int b, int g, int r) { return Pixel<Wide, kModel>(b, g, r); });
}

Bgr ValueLightnessTransform::TransformPixel(int b, int g, int r) const {
  const bool value = model_ == Model::kValue;
  if (needsWide_) {
    return value ? Pixel<int64_t, Model::kValue>(b, g, r)
                 : Pixel<int64_t, Model::kLightness>(b, g, r);
  }
  return value ? Pixel<int32_t, Model::kValue>(b, g, r)
               : Pixel<int32_t, Model::kLightness>(b, g, r);
}

void ValueLightnessTransform::Process(const FrameView& frame) const {
  const bool value = model_ == Model::kValue;
  // The fast path only where 32-bit lanes cannot overflow, and for the kernels' pixel layouts.
  const int layout = fast_path::KernelLayout(frame.pixelStep, frame.order);
  if (!needsWide_ && fast_.level != SimdLevel::kScalar && layout >= 0) {
    const fast_path::ValueLightnessRow row =
        (value ? fast_.rows.value : fast_.rows.lightness)[fast_.hueCodes][fast_.quotients][layout];
    const fast_path::ValueLightnessArgs args = KernelArgs();
    ForEachRow(frame,
               [&](const uint8_t* in, uint8_t* out, int pixels) { row(args, in, out, pixels); });
    return;
  }
  if (needsWide_) {
    value ? ProcessWith<int64_t, Model::kValue>(frame)
          : ProcessWith<int64_t, Model::kLightness>(frame);
  } else {
    value ? ProcessWith<int32_t, Model::kValue>(frame)
          : ProcessWith<int32_t, Model::kLightness>(frame);
  }
}

void ValueLightnessTransform::ProcessPlanar(const PlanarFrameView& frame) const {
  const bool value = model_ == Model::kValue;
  if (!needsWide_ && fast_.level != SimdLevel::kScalar) {
    const fast_path::ValueLightnessPlanarRow row =
        (value ? fast_.rows.valuePlanar
               : fast_.rows.lightnessPlanar)[fast_.hueCodes][fast_.quotients];
    const fast_path::ValueLightnessArgs args = KernelArgs();
    ForEachPlanarRow(frame, [&](const PlanarRow& r, int pixels) { row(args, r, pixels); });
    return;
  }
  if (needsWide_) {
    value ? ProcessPlanarWith<int64_t, Model::kValue>(frame)
          : ProcessPlanarWith<int64_t, Model::kLightness>(frame);
  } else {
    value ? ProcessPlanarWith<int32_t, Model::kValue>(frame)
          : ProcessPlanarWith<int32_t, Model::kLightness>(frame);
  }
}

}  // namespace tinct
