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

#include "cli/errors.h"
#include "core/fast_path/simd_level.h"

namespace tinct::cli {

namespace {

enum LongOnly { kRgb24 = 1000, kRawIn, kSize, kFormat, kRate, kSimd, kMatrix, kRange };
constexpr char kShortOptions[] = ":lip:t:F:n:RqvhV";

bool IsOptionLetter(int c) { return c != ':' && std::strchr(kShortOptions, c) != nullptr; }

// The option a failing argument names: "--threads" of "--threads=x", else the letter.
std::string OptionNamed(const std::string& arg, int letter) {
  if (arg.rfind("--", 0) == 0) return arg.substr(0, std::min(arg.find('='), size_t{64}));
  return std::string("-") + static_cast<char>(letter);
}

// "--rate, --raw, ..." when more than one long option begins with what `arg` names.
std::string LongOptionsStartingWith(const std::string& arg, const option* longOptions) {
  if (arg.rfind("--", 0) != 0) return "";
  const std::string typed =
      arg.substr(2, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - 2);
  std::string list;
  int count = 0;
  for (const option* o = longOptions; o->name; ++o)
    if (std::string(o->name).rfind(typed, 0) == 0)
      list += (count++ ? ", --" : "--") + std::string(o->name);
  return count > 1 ? list : "";
}

int64_t WholeNumber(const char* text, const char* option, int64_t min, int64_t max) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
    throw UsageError(std::string("invalid value '") + text + "' for " + option +
                     " (expected a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max) + ")");
  return v;
}

void ParseSize(const std::string& text, Options& o) {
  size_t x = text.find('x');
  if (x == std::string::npos)
    throw UsageError("invalid value '" + text + "' for --size (expected WIDTHxHEIGHT)");
  o.rawWidth = static_cast<int>(WholeNumber(text.substr(0, x).c_str(), "--size width", 1, 32768));
  o.rawHeight =
      static_cast<int>(WholeNumber(text.substr(x + 1).c_str(), "--size height", 1, 32768));
}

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

}  // namespace

std::string UsageText() {
  return "usage: tinct [options] INPUT OUTPUT 'SCRIPT'\n"
         "       tinct --info [options] INPUT ['SCRIPT']\n"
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
         "Options:\n"
         "  -l, --list            list the plugin's functions and their parameters\n"
         "  -i, --info            print the clip's properties (after the script, if given),\n"
         "                        write nothing\n"
         "  -p, --plugin FILE     plugin library to load (default: $TINCT_PLUGIN, else\n"
         "                        lib/tinct/libtinct.so under the folder above tinct's own)\n"
         "  -t, --threads N       frames in flight on N threads (default 0: one per core)\n"
         "      --simd LEVEL      instruction set of the plugin's pixel loops: auto (default),\n"
         "                        scalar, sse4.1, avx2 or avx512 (above the CPU's: its best;\n"
         "                        any case, also sse41, avx-512); overrides $TINCT_SIMD\n"
         "  -F, --frame N         for a still-image output: which frame (default 0)\n"
         "  -n, --frames N        stop after N frames\n"
         "      --rgb24           hand the plugin RGB24 frames (default RGB32)\n"
         "  -R, --raw             OUTPUT gets headerless frames exactly as the plugin returns "
         "them\n"
         "      --raw-in          INPUT is headerless frames (implied by INPUT -)\n"
         "      --size WxH        frame size of raw input\n"
         "      --format FMT      pixel format of raw input: bgra (default) or bgr24\n"
         "      --rate N[/D]      frame rate of raw input (default 25)\n"
         "      --matrix M        YUV input's colour matrix: bt601, bt709 or bt2020 (default:\n"
         "                        as the input declares, else bt601, as FFmpeg reads it)\n"
         "      --range R         YUV input's range: tv (limited) or pc (full) (default: as\n"
         "                        declared, else tv)\n"
         "  -q, --quiet           no progress and no summary line\n"
         "  -v, --verbose         let FFmpeg's own messages through\n"
         "  -h, --help            this text\n"
         "  -V, --version         print the version\n"
         "\n"
         "Exit status: 0 success, 1 runtime or script error, 2 usage error.\n";
}

Options ParseOptions(int argc, char** argv) {
  static const option longOptions[] = {{"list", no_argument, nullptr, 'l'},
                                       {"info", no_argument, nullptr, 'i'},
                                       {"plugin", required_argument, nullptr, 'p'},
                                       {"threads", required_argument, nullptr, 't'},
                                       {"frame", required_argument, nullptr, 'F'},
                                       {"frames", required_argument, nullptr, 'n'},
                                       {"rgb24", no_argument, nullptr, kRgb24},
                                       {"raw", no_argument, nullptr, 'R'},
                                       {"raw-in", no_argument, nullptr, kRawIn},
                                       {"size", required_argument, nullptr, kSize},
                                       {"format", required_argument, nullptr, kFormat},
                                       {"rate", required_argument, nullptr, kRate},
                                       {"simd", required_argument, nullptr, kSimd},
                                       {"matrix", required_argument, nullptr, kMatrix},
                                       {"range", required_argument, nullptr, kRange},
                                       {"quiet", no_argument, nullptr, 'q'},
                                       {"verbose", no_argument, nullptr, 'v'},
                                       {"help", no_argument, nullptr, 'h'},
                                       {"version", no_argument, nullptr, 'V'},
                                       {nullptr, 0, nullptr, 0}};
  Options o;
  bool list = false, info = false, help = false, version = false, rawGeometry = false;
  optind = 0;  // 0, not 1: getopt forgets where it was in the previous call's arguments
  opterr = 0;
  std::vector<std::string> given;  // long names of the options given, for the modes that take few
  int c;
  while ((c = getopt_long(argc, argv, kShortOptions, longOptions, nullptr)) != -1) {
    for (const option* l = longOptions; l->name; ++l)
      if (l->val == c) given.push_back(std::string("--") + l->name);
    switch (c) {
      case 'l':
        list = true;
        break;
      case 'i':
        info = true;
        break;
      case 'p':
        // Empty is no file: taken as the default, it would load another plugin than asked for.
        if (!*optarg) throw UsageError("--plugin needs a file name; '' names none");
        o.plugin = optarg;
        break;
      case 't':
        o.threads = static_cast<int>(WholeNumber(optarg, "--threads", 0, 256));
        break;
      case 'F':
        o.frame = WholeNumber(optarg, "--frame", 0, INT_MAX - 1);
        break;
      case 'n':
        o.maxFrames = WholeNumber(optarg, "--frames", 1, INT_MAX);
        break;
      case kRgb24:
        o.rgb24 = true;
        break;
      case 'R':
        o.rawOut = true;
        break;
      case kRawIn:
        o.rawIn = true;
        break;
      case kSize:
        ParseSize(optarg, o), rawGeometry = true;
        break;
      case kFormat:
        rawGeometry = true;
        o.rawFormat = optarg;
        if (o.rawFormat != "bgra" && o.rawFormat != "bgr24")
          throw UsageError("invalid value '" + o.rawFormat +
                           "' for --format (expected bgra or bgr24)");
        break;
      case kRate:
        ParseRate(optarg, o), rawGeometry = true;
        break;
      case kSimd: {
        // The core's own names and reading, which the plugin applies to TINCT_SIMD.
        const SimdRequest asked = ParseSimdLevel(optarg);
        if (asked.kind == SimdRequest::Kind::kUnknown)
          throw UsageError(std::string("invalid value '") + optarg + "' for --simd (expected " +
                           SimdLevelChoices() + ")");
        o.simd =
            asked.kind == SimdRequest::Kind::kAuto ? kSimdAutoName : SimdLevelName(asked.level);
        break;
      }
      case kMatrix:
        o.matrix = optarg;
        if (o.matrix != "bt601" && o.matrix != "bt709" && o.matrix != "bt2020")
          throw UsageError("invalid value '" + o.matrix +
                           "' for --matrix (expected bt601, bt709 or bt2020)");
        break;
      case kRange:
        o.range = optarg;
        if (o.range != "tv" && o.range != "pc")
          throw UsageError("invalid value '" + o.range + "' for --range (expected tv or pc)");
        break;
      case 'q':
        o.quiet = true;
        break;
      case 'v':
        o.verbose = true;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        throw UsageError("option " + OptionNamed(argv[optind - 1], optopt) + " needs a value");
      default: {
        // An unknown letter, possibly inside a group such as -Zq (getopt has not moved on
        // from the group then); else an unknown long option, or a value given to a long
        // option that takes none.
        const bool unknownLetter =
            optopt < 0 || (optopt > 0 && optopt < 256 && !IsOptionLetter(optopt));
        if (unknownLetter)
          throw UsageError(std::string("unknown option -") + static_cast<char>(optopt));
        const std::string arg = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        if (optopt == 0) {
          const std::string matches = LongOptionsStartingWith(arg, longOptions);
          if (!matches.empty())
            throw UsageError("option " + OptionNamed(arg, 0) + " is ambiguous (" + matches + ")");
          throw UsageError("unknown option " + arg.substr(0, 64));
        }
        throw UsageError("option " + OptionNamed(arg, optopt) + " takes no value");
      }
    }
  }
  std::vector<std::string> rest(argv + optind, argv + argc);
  if (help) return o.mode = Options::Mode::Help, o;
  if (version) return o.mode = Options::Mode::Version, o;
  // Options that would change nothing are refused rather than silently ignored.
  const auto refuse = [&](const char* mode, std::initializer_list<const char*> allowed) {
    for (const std::string& g : given)
      if (g != mode && std::find(allowed.begin(), allowed.end(), g) == allowed.end())
        throw UsageError("option " + g + " does not apply to " + mode);
  };
  if (list) {
    if (!rest.empty()) throw UsageError("--list takes no INPUT, OUTPUT or SCRIPT");
    refuse("--list", {"--plugin"});
    o.mode = Options::Mode::List;
    return o;
  }
  if (info) {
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
  if (!o.rawIn && rawGeometry)
    throw UsageError("--size, --format and --rate describe raw input; '" + o.input +
                     "' is read as a file (add --raw-in if it holds raw frames)");
  if (o.frame >= 0 && o.maxFrames >= 0) throw UsageError("--frame and --frames cannot be combined");
  return o;
}

}  // namespace tinct::cli
