#include "reference_models.h"

#include <algorithm>
#include <cmath>

namespace tinct::reference {
namespace {

constexpr double kFull = 255.0;

double Clamp01(double v, double hi = kFull) { return std::min(std::max(v, 0.0), hi); }

// Hue in [0, 360) split into a sixty-degree sector (0 at red) and the fraction through it.
struct SectorPos {
  int sector;
  double f;
};

SectorPos Sector(double h) {
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360.0;
  if (h >= 360.0) h -= 360.0;  // -tiny + 360 can round up to 360
  int s = std::min(static_cast<int>(std::floor(h / 60.0)), 5);
  return {s, (h - 60.0 * s) / 60.0};
}

// The hexcone hue of the largest channel's side, ties to red first, then green.
double HexconeHue(const RgbD& c, double mx, double chroma) {
  auto part = [&](double diff) { return chroma > 0 ? 60.0 * diff / chroma : 0.0; };
  if (c.r == mx) return part(c.g - c.b);
  if (c.g == mx) return part(c.b - c.r) + 120.0;
  return part(c.r - c.g) + 240.0;
}

// Saturation n/k scaled by sat; negative products floor at 0 and the result is capped at
// 255 x sat, so a negative sat gives 255 x sat wherever k > 0 (the model's documented quirk:
// sat=-1 turns every non-black colour's complement up to white).
double ScaledRatio(double n, double k, double sat) {
  if (k <= 0) return 0.0;
  double u = std::max(n / k * sat, 0.0);
  return std::min(u, kFull * sat);
}

// Hexcone rebuild from a base m, chroma and hue position.
RgbD Hexcone(double m, double chroma, SectorPos pos) {
  double top = m + chroma, bot = m;
  double up = m + chroma * pos.f, down = m + chroma * (1.0 - pos.f);
  RgbD o{};
  switch (pos.sector) {
    case 0:
      o = {top, up, bot};
      break;
    case 1:
      o = {down, top, bot};
      break;
    case 2:
      o = {bot, top, up};
      break;
    case 3:
      o = {bot, down, top};
      break;
    case 4:
      o = {up, bot, top};
      break;
    default:
      o = {top, bot, down};
      break;
  }
  return {Clamp01(o.r), Clamp01(o.g), Clamp01(o.b)};
}

RgbD ValueOrLightness(bool lightness, const Parameters& p, RgbD c) {
  double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  double chroma = mx - mn;
  SectorPos pos = Sector(HexconeHue(c, mx, chroma) + p.hue);
  if (!lightness) {
    double s = ScaledRatio(chroma, mx, p.sat);
    double v = Clamp01(p.cont * mx + p.bright);
    double chr = v * s;
    return Hexcone(v - chr, chr, pos);
  }
  // The half (dark or light) and the saturation come from the source's lightness, not the
  // adjusted one: brightening a dark saturated colour keeps the dark half's chroma.
  double l2 = mx + mn;
  bool dark = l2 <= kFull;
  double s = ScaledRatio(chroma, dark ? l2 : 2 * kFull - l2, p.sat);
  double l = Clamp01(p.bright + p.cont * l2 / 2);
  double chr = dark ? 2 * l * s : 2 * (kFull - l) * s;
  return Hexcone(l - chr / 2, chr, pos);
}

RgbD Intensity(const Parameters& p, RgbD c) {
  double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  double sum = c.r + c.g + c.b, mid = sum - mx - mn;
  // Amplitude: 1.5 x the larger distance of an extreme channel from the mean.
  double d = sum >= 3 * mid ? (3 * mx - sum) / 2 : (sum - 3 * mn) / 2;
  int sector;
  double sign;
  double r = c.r, g = c.g, b = c.b;
  if ((r > g && g >= b) || (r == g && g == b))
    sector = 0, sign = 1;
  else if (g >= r && r > b)
    sector = 1, sign = -1;
  else if (g > b && b >= r)
    sector = 2, sign = 1;
  else if (b >= g && g > r)
    sector = 3, sign = -1;
  else if (b > r && r >= g)
    sector = 4, sign = 1;
  else
    sector = 5, sign = -1;
  double x = sum - 3 * mid;
  double across = d > 0 ? 60.0 * ((d - sign * x) / 2) / d : 0.0;
  SectorPos pos = Sector(across + 60.0 * sector + p.hue);

  double s = Clamp01(p.sat * d);
  double i3 = 3 * Clamp01(p.cont * sum / 3 + p.bright);
  // A third of a channel sum, its index clamped as the model's table of thirds clamps it.
  auto third = [](double v) { return std::min(std::max(v, 0.0), 1023.0) / 3; };
  auto q = [&](double k) { return third(i3 + 2 * k * s); };
  auto n = [&](double k) { return third(i3 - 2 * k * s); };
  double lo = third(i3 - 2 * s), hi = third(i3 + 2 * s);
  double gpos = pos.sector % 2 == 0 ? pos.f : 1.0 - pos.f;
  bool far = gpos >= 0.5;
  double a = q(gpos - 0.5);
  double bb = far ? q(1.5 - gpos) : n(gpos + 0.5);
  RgbD o{};
  switch (pos.sector) {
    case 0:
      o = far ? RgbD{bb, a, lo} : RgbD{hi, a, bb};
      break;
    case 1:
      o = far ? RgbD{a, bb, lo} : RgbD{a, hi, bb};
      break;
    case 2:
      o = far ? RgbD{lo, bb, a} : RgbD{bb, hi, a};
      break;
    case 3:
      o = far ? RgbD{lo, a, bb} : RgbD{bb, a, hi};
      break;
    case 4:
      o = far ? RgbD{a, lo, bb} : RgbD{a, bb, hi};
      break;
    default:
      o = far ? RgbD{bb, lo, a} : RgbD{hi, bb, a};
      break;
  }
  return {Clamp01(o.r), Clamp01(o.g), Clamp01(o.b)};
}

}  // namespace

RgbD Transform(Model model, const Parameters& p, RgbD in) {
  if (model == Model::kIntensity) return Intensity(p, in);
  return ValueOrLightness(model == Model::kLightness, p, in);
}

}  // namespace tinct::reference
