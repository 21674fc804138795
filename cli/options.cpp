#include "cli/options.h"

#include <getopt.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "cli/av_util.h"
#include "cli/errors.h"
#include "core/fast_path/simd_level.h"

namespace tinct::cli {

namespace {

// getopt's code for a long option without a letter: past every char.
constexpr int kLongOnlyBase = 1000;

int CodeOf(const OptionRow& r, size_t index) {
  return r.letter ? r.letter : kLongOnlyBase + static_cast<int>(index);
}

bool IsOptionLetter(int c) {
  for (const OptionRow& r : OptionTable())
    if (c != 0 && r.letter == c) return true;
  return false;
}

// The option a failing argument names: "--threads" of "--threads=x", else the letter.
std::string OptionNamed(const std::string& arg, int letter) {
  // Without an '=' find gives npos, so min cuts at 64 and a very long argument cannot flood the
  // message.
  if (arg.rfind("--", 0) == 0) return arg.substr(0, std::min(arg.find('='), size_t{64}));
  // The letter is used rather than the argument because letters can be grouped: for "-qt" with no
  // value the message should name "-t".
  return std::string("-") + static_cast<char>(letter);
}

// "--rate, --raw, ..." when more than one long option begins with what `arg` names.
std::string LongOptionsStartingWith(const std::string& arg, const option* longOptions) {
  if (arg.rfind("--", 0) != 0) return "";
  // substr takes a length, hence the minus 2 for the dashes: in "--ra=5" the '=' is at 4, which
  // leaves the two characters "ra".
  const std::string typed =
      arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
  std::string list;
  int count = 0;
  // Matches are listed in table order: "--ra" gives "--raw, --raw-in, --rate, --range".
  for (const option* o = longOptions; o->name; ++o)
    if (std::string(o->name).rfind(typed, 0) == 0)
      list += (count++ ? ", --" : "--") + std::string(o->name);
  // A single match is not an ambiguity, so it yields the same empty string as no match and the
  // caller reports an unknown option instead.
  return count > 1 ? list : "";
}

// Parses the whole of `text` as a decimal number within min and max, both inclusive. Callers pass
// limits that fit an int wherever they narrow the result, so their casts lose nothing.
int64_t WholeNumber(const char* text, const char* option, int64_t min, int64_t max) {
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  // Each test catches a different failure: errno an overflow, end == text an empty or non-numeric
  // text, *end trailing characters as in "12x".
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
    throw UsageError(std::string("invalid value '") + text + "' for " + option +
                     " (expected a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ")");
  return v;
}

// Splits at the first 'x': "1920x1080" gives 1920 and 1080, while "1920x" and "1x2x3" fail on the
// height part. Zero is refused, which lets ParseOptions read a width of 0 as "no --size given".
void ParseSize(const std::string& text, Options& o) {
  size_t x = text.find('x');
  if (x == std::string::npos)
    throw UsageError("invalid value '" + text + "' for --size (expected WIDTHxHEIGHT)");
  o.rawWidth = static_cast<int>(WholeNumber(text.substr(0, x).c_str(), "--size width", 1, 32768));
  o.rawHeight =
      static_cast<int>(WholeNumber(text.substr(x + 1).c_str(), "--size height", 1, 32768));
}

// Keeps the rate as an exact fraction: "30000/1001" is stored as those two numbers and "25" as
// 25/1. A decimal such as "29.97" is refused by WholeNumber at the point.
void ParseRate(const std::string& text, Options& o) {
  size_t slash = text.find('/');
  if (slash == std::string::npos) {
    o.rateNum = static_cast<int>(WholeNumber(text.c_str(), "--rate", 1, 1000000));
    o.rateDen = 1;
  } else {
    o.rateNum = static_cast<int>(
        WholeNumber(text.substr(0, slash).c_str(), "--rate numerator", 1, 1000000));
    o.rateDen = static_cast<int>(
        WholeNumber(text.substr(slash + 1).c_str(), "--rate denominator", 1, 1000000));
  }
}

void OneOf(const char* value, const char* option, std::initializer_list<const char*> allowed,
           const char* expected, std::string& to) {
  for (const char* a : allowed)
    if (std::strcmp(value, a) == 0) return void(to = value);
  throw UsageError(std::string("invalid value '") + value + "' for " + option + " (expected " +
                   expected + ")");
}

const std::vector<OptionRow> kTable = {
    {0, "lut", "FILE",
     "write the script's grade on every colour to FILE, a .png\n"
     "(level-16 Hald CLUT) or .cube (3D LUT); takes 'SCRIPT' alone",
     [](Options& o, OptionsSeen&, const char* v) {
       if (!*v) throw UsageError("--lut needs a file name; '' names none");
       o.lut = v;
     }},
    {0, "lut-size", "N",
     "nodes a side of a .cube: 2 to 256 (default 52: with N-1\n"
     "dividing 255, every node is a whole colour, exact)",
     [](Options& o, OptionsSeen& s, const char* v) {
       o.lutSize = static_cast<int>(WholeNumber(v, "--lut-size", 2, 256));
       s.lutSize = true;
     }},
    {'l', "list", nullptr, "list the plugin's functions and their parameters",
     [](Options&, OptionsSeen& s, const char*) { s.list = true; }},
    {'i', "info", nullptr,
     "print the clip's properties (after the script, if given),\nwrite nothing",
     [](Options&, OptionsSeen& s, const char*) { s.info = true; }},
    {'p', "plugin", "FILE",
     "plugin library to load (default: $TINCT_PLUGIN, else\n"
     "lib/tinct/libtinct.so under the folder above tinct's own)",
     [](Options& o, OptionsSeen&, const char* v) {
       // Empty is no file: taken as the default, it would load another plugin than asked for.
       if (!*v) throw UsageError("--plugin needs a file name; '' names none");
       o.plugin = v;
     }},
    {'t', "threads", "N",
     "frames in flight on N threads (default 0: one per usable\ncore, at most 8)",
     [](Options& o, OptionsSeen&, const char* v) {
       o.threads = static_cast<int>(WholeNumber(v, "--threads", 0, 256));
     }},
    {0, "simd", "LEVEL",
     "instruction set of the plugin's pixel loops: auto (default),\n"
     "scalar, sse4.1, avx2 or avx512 (above the CPU's: its best;\n"
     "any case, also sse41, avx-512); overrides $TINCT_SIMD",
     [](Options& o, OptionsSeen&, const char* v) {
       // The core's own names and reading, which the plugin applies to TINCT_SIMD.
       const SimdRequest asked = ParseSimdLevel(v);
       if (asked.kind == SimdRequest::Kind::kUnknown)
         throw UsageError(std::string("invalid value '") + v + "' for --simd (expected " +
                          SimdLevelChoices() + ")");
       o.simd = asked.kind == SimdRequest::Kind::kAuto ? kSimdAutoName : SimdLevelName(asked.level);
     }},
    {'F', "frame", "N", "for a still-image output: which frame (default 0)",
     [](Options& o, OptionsSeen&, const char* v) {
       o.frame = WholeNumber(v, "--frame", 0, INT_MAX - 1);
     }},
    {'n', "frames", "N", "stop after N frames",
     [](Options& o, OptionsSeen&, const char* v) {
       o.maxFrames = WholeNumber(v, "--frames", 1, INT_MAX);
     }},
    {0, "rgb24", nullptr, "hand the plugin RGB24 frames (default RGB32)",
     [](Options& o, OptionsSeen&, const char*) { o.rgb24 = true; }},
    {'R', "raw", nullptr, "OUTPUT gets headerless frames exactly as the plugin returns them",
     [](Options& o, OptionsSeen&, const char*) { o.rawOut = true; }},
    {0, "raw-in", nullptr, "INPUT is headerless frames (implied by INPUT -)",
     [](Options& o, OptionsSeen&, const char*) { o.rawIn = true; }},
    {0, "size", "WxH", "frame size of raw input",
     [](Options& o, OptionsSeen& s, const char* v) { ParseSize(v, o), s.rawGeometry = true; }},
    {0, "format", "FMT", "pixel format of raw input: bgra (default) or bgr24",
     [](Options& o, OptionsSeen& s, const char* v) {
       s.rawGeometry = true;
       OneOf(v, "--format", {"bgra", "bgr24"}, "bgra or bgr24", o.rawFormat);
     }},
    {0, "rate", "N[/D]", "frame rate of raw input (default 25)",
     [](Options& o, OptionsSeen& s, const char* v) { ParseRate(v, o), s.rawGeometry = true; }},
    {0, "matrix", "M",
     "YUV input's colour matrix: bt601, bt709 or bt2020 (default:\n"
     "as the input declares, else bt601, as FFmpeg reads it)",
     [](Options& o, OptionsSeen&, const char* v) {
       OneOf(v, "--matrix", {"bt601", "bt709", "bt2020"}, "bt601, bt709 or bt2020", o.matrix);
     }},
    {0, "range", "R",
     "YUV input's range: tv (limited) or pc (full) (default: as\ndeclared, else tv)",
     [](Options& o, OptionsSeen&, const char* v) {
       OneOf(v, "--range", {"tv", "pc"}, "tv or pc", o.range);
     }},
    {'q', "quiet", nullptr, "no progress and no summary line",
     [](Options& o, OptionsSeen&, const char*) { o.quiet = true; }},
    {'v', "verbose", nullptr, "let FFmpeg's own messages through",
     [](Options& o, OptionsSeen&, const char*) { o.verbose = true; }},
    {'h', "help", nullptr, "this text",
     [](Options&, OptionsSeen& s, const char*) { s.help = true; }},
    {'V', "version", nullptr, "print the version",
     [](Options&, OptionsSeen& s, const char*) { s.version = true; }},
};

// "  -t, --threads N       text", the text's further lines under its first.
std::string OptionLines() {
  constexpr size_t kTextColumn = 24;
  std::string out;
  for (const OptionRow& r : kTable) {
    std::string head = r.letter ? std::string("  -") + r.letter + ", " : std::string(6, ' ');
    head += std::string("--") + r.name + (r.arg ? std::string(" ") + r.arg : "");
    head.resize(std::max(kTextColumn, head.size() + 1), ' ');
    std::string text = r.help;
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += kTextColumn + 1)
      text.insert(at + 1, kTextColumn, ' ');
    out += head + text + "\n";
  }
  return out;
}

}  // namespace

const std::vector<OptionRow>& OptionTable() { return kTable; }

std::string UsageText() {
  return "usage: tinct [options] INPUT OUTPUT 'SCRIPT'\n"
         "       tinct --info [options] INPUT ['SCRIPT']\n"
         "       tinct --lut OUT.png|OUT.cube [options] 'SCRIPT'\n"
         "       tinct --list\n"
         "\n"
         "Runs INPUT through the script's chain of plugin calls and writes OUTPUT, e.g.\n"
         "  tinct holiday.mp4 graded.mkv 'Tinctora(hue=20, sat=1.2)'\n"
         "\n"
         "INPUT   video, still image, image sequence (img_%04d.png), lavfi:GRAPH (an FFmpeg\n"
         "        test source such as lavfi:testsrc2=size=1280x720:duration=5), or - for\n"
         "        raw frames on stdin (with --size)\n"
         "OUTPUT  chosen by extension: .png .bmp .tif .tiff .jpg (one frame), an image\n"
         "        sequence (out_%04d.png, numbered from 1), .mkv (FFV1, lossless), .mp4\n"
         "        or .mov (H.264), .nut (raw RGB), or - for NUT on stdout\n"
         "\n"
         "Frames reach the plugin as 8-bit RGB: a deeper source is read at 8 bits, and\n"
         "the output is written at 8 bits (AviSynth+ and VapourSynth take 10-16-bit and\n"
         "float RGB themselves).\n"
         "\n"
         "Options:\n" +
         OptionLines() +
         "\n"
         "Exit status: 0 success, 1 runtime or script error, 2 usage error.\n";
}

Options ParseOptions(int argc, char** argv) {
  // getopt's view of the table: a letter's code is the letter, a long option alone's is past them.
  std::string shortOptions = ":";
  std::vector<option> longOptions;
  for (size_t i = 0; i < kTable.size(); ++i) {
    const OptionRow& r = kTable[i];
    if (r.letter) shortOptions += std::string(1, r.letter) + (r.arg ? ":" : "");
    longOptions.push_back({r.name, r.arg ? required_argument : no_argument, nullptr, CodeOf(r, i)});
  }
  longOptions.push_back({nullptr, 0, nullptr, 0});
  Options o;
  OptionsSeen seen;
  optind = 0;  // 0, not 1: getopt forgets where it was in the previous call's arguments
  opterr = 0;
  std::vector<std::string> given;  // long names of the options given, for the modes that take few
  int c;
  while ((c = getopt_long(argc, argv, shortOptions.c_str(), longOptions.data(), nullptr)) != -1) {
    if (c == ':')
      throw UsageError("option " + OptionNamed(argv[optind - 1], optopt) + " needs a value");
    const OptionRow* row = nullptr;
    for (size_t i = 0; i < kTable.size() && !row; ++i)
      if (CodeOf(kTable[i], i) == c) row = &kTable[i];
    if (row) {
      given.push_back(std::string("--") + row->name);
      row->set(o, seen, optarg);
      continue;
    }
    // An unknown letter, possibly inside a group such as -Zq (getopt has not moved on from the
    // group then); else an unknown long option, or a value given to a long option that takes none.
    const bool unknownLetter =
        optopt < 0 || (optopt > 0 && optopt < 256 && !IsOptionLetter(optopt));
    if (unknownLetter)
      throw UsageError(std::string("unknown option -") + static_cast<char>(optopt));
    const std::string arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (optopt == 0) {
      const std::string matches = LongOptionsStartingWith(arg, longOptions.data());
      if (!matches.empty())
        throw UsageError("option " + OptionNamed(arg, 0) + " is ambiguous (" + matches + ")");
      throw UsageError("unknown option " + arg.substr(0, 64));
    }
    throw UsageError("option " + OptionNamed(arg, optopt) + " takes no value");
  }
  std::vector<std::string> rest(argv + optind, argv + argc);
  if (seen.help) return o.mode = Options::Mode::Help, o;
  if (seen.version) return o.mode = Options::Mode::Version, o;
  // Options that would change nothing are refused rather than silently ignored.
  const auto refuse = [&](const char* mode, std::initializer_list<const char*> allowed) {
    for (const std::string& g : given)
      if (g != mode && std::find(allowed.begin(), allowed.end(), g) == allowed.end())
        throw UsageError("option " + g + " does not apply to " + mode);
  };
  if (!o.lut.empty()) {
    // The script alone: every colour is its input, and the table its output.
    if (rest.size() != 1)
      throw UsageError("--lut takes 'SCRIPT' alone, got " + std::to_string(rest.size()) +
                       " operands");
    if (seen.list || seen.info) throw UsageError("--lut cannot be combined with --list or --info");
    refuse("--lut", {"--plugin", "--lut-size", "--simd", "--quiet"});
    const std::string ext = ExtensionOf(o.lut);  // any letter case, as for other outputs
    const bool cube = ext == "cube", png = ext == "png";
    if (!cube && !png)
      throw UsageError("--lut writes a .png (Hald CLUT) or a .cube file; '" + o.lut.substr(0, 256) +
                       "' is neither");
    if (seen.lutSize && !cube)
      throw UsageError("--lut-size sets a .cube's size; a Hald CLUT is always level 16");
    o.mode = Options::Mode::Lut;
    o.script = rest[0];
    o.hasScript = true;
    return o;
  }
  if (seen.lutSize) throw UsageError("--lut-size applies only to --lut");
  if (seen.list) {
    if (!rest.empty()) throw UsageError("--list takes no INPUT, OUTPUT or SCRIPT");
    refuse("--list", {"--plugin"});
    o.mode = Options::Mode::List;
    return o;
  }
  if (seen.info) {
    // INPUT alone: the input's own properties. An operand between INPUT and 'SCRIPT' (an OUTPUT
    // left in from a run's command line) is refused, not dropped: --info writes nothing.
    if (rest.empty()) throw UsageError("--info needs INPUT (and optionally 'SCRIPT')");
    if (rest.size() > 2)
      throw UsageError(
          "--info takes INPUT and an optional 'SCRIPT'; extra operand '" + rest[1].substr(0, 256) +
          "'" + (rest.size() > 3 ? " (and " + std::to_string(rest.size() - 3) + " more)" : ""));
    refuse("--info", {"--plugin", "--verbose", "--rgb24", "--matrix", "--range", "--raw-in",
                      "--size", "--format", "--rate"});
    o.mode = Options::Mode::Info;
    o.input = rest.front();
    o.hasScript = rest.size() == 2;  // "" too: a script, and an empty one is an error
    if (o.hasScript) o.script = rest.back();
  } else {
    if (rest.size() != 3)
      throw UsageError(rest.empty()
                           ? "missing INPUT, OUTPUT and 'SCRIPT'"
                           : "expected INPUT OUTPUT 'SCRIPT', got " + std::to_string(rest.size()) +
                                 " argument" + (rest.size() == 1 ? "" : "s"));
    o.input = rest[0];
    o.output = rest[1];
    o.script = rest[2];
    o.hasScript = true;
  }
  if (o.input == "-") o.rawIn = true;
  if (o.rawIn && o.rawWidth == 0) throw UsageError("raw input needs --size WIDTHxHEIGHT");
  // The raw demuxer refuses frames whose rows and planes could pass FFmpeg's int sizes (its
  // own complaint is kept quiet: a level offset far below anything logged).
  if (o.rawIn &&
      av_image_check_size(static_cast<unsigned>(o.rawWidth), static_cast<unsigned>(o.rawHeight),
                          4 * AV_LOG_TRACE, nullptr) < 0)
    throw UsageError("invalid value '" + std::to_string(o.rawWidth) + "x" +
                     std::to_string(o.rawHeight) +
                     "' for --size (frames that large are more than FFmpeg takes)");
  if (!o.rawIn && seen.rawGeometry)
    throw UsageError("--size, --format and --rate describe raw input; '" + o.input +
                     "' is read as a file (add --raw-in if it holds raw frames)");
  if (o.frame >= 0 && o.maxFrames >= 0) throw UsageError("--frame and --frames cannot be combined");
  return o;
}

}  // namespace tinct::cli
