// tinct --lut: the script's grade as a colour lookup table that tools without the plugin can
// apply (ffmpeg's haldclut and lut3d, MLT, ImageMagick, editors, players).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tinct::cli {

struct Options;

// A table of what the script makes of each 8-bit colour, indexed r + 256 * g + 65536 * b.
using ColourTable = std::vector<std::array<uint8_t, 3>>;

// In cube_file.cpp, apart from the plugin: the text alone.
// The .cube file's text for `table` at `size` nodes a side (2-256), red fastest. A node between
// whole colours gets the table trilinearly interpolated there; when size - 1 divides 255 every
// node is a whole colour and exact. `title` is written on one line with its quotes replaced.
std::string CubeText(const ColourTable& table, int size, const std::string& title);

// The TITLE line's text for a script: white space and control characters become single spaces
// and '"' becomes '\'' (the format has no escapes), so the header line stays one line whatever
// the script holds.
std::string CubeTitle(const std::string& script);

// Evaluates the script on every colour and writes o.lut (.png: level-16 Hald CLUT, .cube:
// 3D LUT of o.lutSize), through a temporary file renamed into place. Returns the exit status.
int WriteLut(const Options& o);

}  // namespace tinct::cli
