// Command line of tinct.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tinct::cli {

struct Options {
  enum class Mode { Run, List, Info, Lut, Help, Version } mode = Mode::Run;
  std::string input;   // path, image-sequence pattern, "lavfi:GRAPH" or "-" (raw frames on stdin)
  std::string output;  // path, image-sequence pattern or "-" (NUT to stdout, or raw with rawOut)
  std::string script;
  bool hasScript = false;  // false only for --info INPUT alone: the input's own properties
  std::string plugin;      // empty: look beside the executable, then the built-in default
  int threads = 0;         // 0: FrameThreads' default (cli/worker_threads.h)
  std::string simd;        // --simd as the level's name (SimdLevelName) or "auto"; empty: not given
  std::string matrix;      // --matrix: bt601, bt709 or bt2020; empty: as declared, else assumed
  std::string range;       // --range: tv or pc; empty: as declared, else assumed
  bool quiet = false;
  bool verbose = false;  // let FFmpeg's own log through
  bool rgb24 = false;    // hand the plugin RGB24 instead of RGB32
  bool rawOut = false;   // headerless frames as the plugin returns them
  bool rawIn = false;    // input is headerless frames (implied by input "-")
  int rawWidth = 0, rawHeight = 0;
  std::string rawFormat = "bgra";  // bgra or bgr24
  int rateNum = 25, rateDen = 1;   // frame rate of raw input
  int64_t frame = -1;              // still-image output: which frame (default the first)
  int64_t maxFrames = -1;          // stop after this many frames
  std::string lut;                 // --lut: the table to write (.png Hald CLUT or .cube)
  int lutSize = 52;                // --lut-size: a .cube's nodes a side (51 divides 255)
};

// What the options seen so far ask for beyond the Options fields: the mode is settled, and raw
// geometry checked, only once every option has been read.
struct OptionsSeen {
  bool list = false, info = false, help = false, version = false;
  bool lutSize = false;      // --lut-size given
  bool rawGeometry = false;  // --size, --format or --rate given
};

// One command-line option: ParseOptions, --help and the tests of the man page and the
// completion all read this table.
struct OptionRow {
  char letter;       // short form; 0 for a long option only
  const char* name;  // long form, without "--"
  const char* arg;   // the value's name in --help; nullptr for an option that takes none
  const char* help;  // --help's text; a '\n' continues it on a line of its own
  void (*set)(Options& o, OptionsSeen& seen, const char* value);  // throws UsageError
};
const std::vector<OptionRow>& OptionTable();

// Throws UsageError for anything malformed.
Options ParseOptions(int argc, char** argv);
std::string UsageText();

}  // namespace tinct::cli
