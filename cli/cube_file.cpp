#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/lut.h"

namespace tinct::cli {

std::string CubeTitle(const std::string& script) {
  // Readers split the line on white space (colour-science joins the words with single
  // spaces), so runs of it become one space and none is left at either end.
  std::string t;
  for (const char c : script) {
    const unsigned char u = static_cast<unsigned char>(c);
    const bool space = u <= 0x20 || u == 0x7f;
    if (space) {
      if (!t.empty() && t.back() != ' ') t += ' ';
      continue;
    }
    t += c == '"' ? '\'' : c;
  }
  if (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

namespace {

// `level` (0-255, an interpolated one possibly between whole levels) on the file's 0-1 scale,
// to 6 decimals. A whole level is written as the least 6-decimal value that a reader turning
// it to 8 bits by truncation in single precision (ffmpeg's lut3d does) still takes for that
// level; it stays within 1e-6 of level / 255, so readers that round see the same level.
std::string Decimal(double level) {
  char text[32];
  if (level != std::floor(level)) {
    std::snprintf(text, sizeof text, "%.6f", level / 255);
    return text;
  }
  long long millionths = static_cast<long long>(std::ceil(level / 255 * 1e6 - 1e-9));
  while (static_cast<float>(millionths / 1e6) * 255.0f < static_cast<float>(level)) ++millionths;
  std::snprintf(text, sizeof text, "%lld.%06lld", millionths / 1000000, millionths % 1000000);
  return text;
}

}  // namespace

std::string CubeText(const ColourTable& table, int size, const std::string& title) {
  std::string out = "TITLE \"" + CubeTitle(title) + "\"\n";
  out += "# written by tinct: the grade above on every 8-bit colour\n";
  out += "LUT_3D_SIZE " + std::to_string(size) + "\n";
  out += "DOMAIN_MIN 0.0 0.0 0.0\nDOMAIN_MAX 1.0 1.0 1.0\n";
  out.reserve(out.size() + static_cast<size_t>(size) * size * size * 27);
  // A node's position in 8-bit steps: whole when size - 1 divides 255.
  std::vector<int> lo(size);
  std::vector<double> frac(size);
  for (int k = 0; k < size; ++k) {
    const int num = k * 255;
    lo[k] = num / (size - 1);
    frac[k] = static_cast<double>(num % (size - 1)) / (size - 1);
    if (lo[k] == 255) frac[k] = 0.0;
  }
  const auto at = [&table](int r, int g, int b, int ch) {
    return static_cast<double>(table[static_cast<size_t>(r) + 256u * static_cast<size_t>(g) +
                                     65536u * static_cast<size_t>(b)][ch]);
  };
  char line[96];
  for (int bk = 0; bk < size; ++bk)
    for (int gk = 0; gk < size; ++gk)
      for (int rk = 0; rk < size; ++rk) {
        const int r0 = lo[rk], g0 = lo[gk], b0 = lo[bk];
        const int r1 = std::min(r0 + 1, 255), g1 = std::min(g0 + 1, 255),
                  b1 = std::min(b0 + 1, 255);
        const double fr = frac[rk], fg = frac[gk], fb = frac[bk];
        double v[3];
        for (int ch = 0; ch < 3; ++ch) {
          if (fr == 0.0 && fg == 0.0 && fb == 0.0) {
            v[ch] = at(r0, g0, b0, ch);
            continue;
          }
          const double c00 = at(r0, g0, b0, ch) * (1 - fr) + at(r1, g0, b0, ch) * fr;
          const double c10 = at(r0, g1, b0, ch) * (1 - fr) + at(r1, g1, b0, ch) * fr;
          const double c01 = at(r0, g0, b1, ch) * (1 - fr) + at(r1, g0, b1, ch) * fr;
          const double c11 = at(r0, g1, b1, ch) * (1 - fr) + at(r1, g1, b1, ch) * fr;
          v[ch] = ((c00 * (1 - fg) + c10 * fg) * (1 - fb) + (c01 * (1 - fg) + c11 * fg) * fb);
        }
        std::snprintf(line, sizeof line, "%s %s %s\n", Decimal(v[0]).c_str(), Decimal(v[1]).c_str(),
                      Decimal(v[2]).c_str());
        out += line;
      }
  return out;
}

}  // namespace tinct::cli
