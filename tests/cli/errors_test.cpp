// Every failure: one clear line, a non-zero exit, and nothing left at the output path nor
// any temporary file beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "simd_environment.h"

namespace tinct::clitest {
namespace {

// Makes the named input in dir ("" makes nothing).
void Prepare(const TempDir& dir, const std::string& name) {
  // A name that matches no branch makes nothing and raises no error, so a misspelt input in the
  // table shows up only as an unexpected message from the tool.
  if (name == "in.png") {
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / name});
  } else if (name == "short.mkv") {
    // Exactly three frames, the count that the "frame past the end" message states.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "3", "-c:v", "ffv1",
            dir / name});
  } else if (name == "trunc.png") {
    // The intact first half keeps the PNG header, so the file still opens and the failure comes
    // when frame 0 is decoded, not as "cannot open input".
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "whole.png"});
    Bytes b = ReadFile(dir / "whole.png");
    b.resize(b.size() / 2);
    WriteFile(dir / name, b);
    unlink((dir / "whole.png").c_str());
  } else if (name == "trunc.mkv") {
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-frames:v", "10", "-c:v", "ffv1",
            dir / "whole.mkv"});
    Bytes b = ReadFile(dir / "whole.mkv");
    // Multiplies before dividing to keep the integer result exact. Where the cut falls depends on
    // the compressed frame sizes, which is why the expected message stops before the frame number.
    b.resize(b.size() * 6 / 10);
    WriteFile(dir / name, b);
    unlink((dir / "whole.mkv").c_str());
  } else if (name == "trunc.raw") {
    WriteFile(dir / name, PatternFrames(16, 16, 4, 3, 1));
    // 2560 of the 3072 bytes remain: frames 0 and 1 take 2048, and the last 512 are half of frame
    // 2, the frame the message must name.
    truncate((dir / name).c_str(), 16 * 16 * 4 * 5 / 2);  // two and a half frames
  } else if (name == "locked.png") {
    // Reuses the plain picture under another name, then takes away every permission, so that
    // opening it fails for any user but root.
    Prepare(dir, "in.png");
    rename((dir / "in.png").c_str(), (dir / name).c_str());
    chmod((dir / name).c_str(), 0);
  } else if (name == "ro") {
    // The folder can be listed and entered but takes no new files; the test relies on the listing
    // afterwards.
    mkdir((dir / name).c_str(), 0555);
  } else if (name == "wide.raw") {  // wider than libx264 takes
    WriteFile(dir / name, Bytes(16400 * 2 * 4, 128));
  } else if (name == "fast.raw") {
    // The frames themselves are ordinary; the case fails through the --rate 1001 it passes.
    WriteFile(dir / name, PatternFrames(8, 8, 4, 4, 2));
  } else if (name == "gap" ||
             name == "late gap") {  // frames 1 2 4 5, or 1 2 3 5 (image2 probes past 4)
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=16x16", "-frames:v", "5", "-start_number", "1",
            dir / "g_%03d.png"});
    // The file is removed after encoding, so the numbers on either side stay as they were and the
    // sequence has a true hole.
    unlink((dir / (name == "gap" ? "g_003.png" : "g_004.png")).c_str());
  } else if (name == "badcrc.png") {
    Prepare(dir, "in.png");
    Bytes b = ReadFile(dir / "in.png");
    // The signature takes 8 bytes and the header chunk 25, so the next chunk starts at 33 with a
    // 4-byte length and a 4-byte type at 37 to 40. Byte 40 is thus the last of the type, which the
    // CRC covers along with the data.
    b[40] ^= 0xFF;  // inside the first chunk after the header: its CRC no longer matches
    WriteFile(dir / name, b);
    // Removes the intermediate picture, leaving the damaged one as the only input in the folder.
    unlink((dir / "in.png").c_str());
  }
}

struct ErrorCase {
  const char* what;
  const char* input;              // made by Prepare
  std::vector<std::string> args;  // "@" prefixes a name inside the test folder
  int status;
  const char* message;                    // must appear in stderr
  bool needsNonRoot = false;              // permissions do not stop root
  const char* simdEnvironment = nullptr;  // TINCT_SIMD for the run; null: unset
};

const ErrorCase kCases[] = {
    {"missing input", "", {"@nosuch.png", "@out.png", "Tinctora()"}, 1, "cannot open input"},
    {"unreadable input",
     "locked.png",
     {"@locked.png", "@out.png", "Tinctora()"},
     1,
     "cannot open input",
     true},
    {"corrupt image",
     "trunc.png",
     {"@trunc.png", "@out.png", "Tinctora()"},
     1,
     "is corrupt or truncated at frame 0"},
    {"truncated raw frames",
     "trunc.raw",
     {"--raw-in", "--size", "16x16", "@trunc.raw", "@out.mkv", "Tinctora()"},
     1,
     "is corrupt or truncated at frame 2"},
    {"truncated video",
     "trunc.mkv",
     {"@trunc.mkv", "@out.mkv", "Tinctora()"},
     1,
     "is corrupt or truncated at frame "},
    {"unknown output format",
     "in.png",
     {"@in.png", "@out.xyz", "Tinctora()"},
     2,
     "unknown output format '.xyz'"},
    {"unknown output format lists the known",
     "in.png",
     {"@in.png", "@out.avi", "Tinctora()"},
     2,
     "unknown output format '.avi' (tinct writes .mkv, .mp4, .mov, .m4v, .nut, one .png, .bmp, "
     ".tif, .tiff, .jpg or "
     ".jpeg picture, or a sequence of them such as out_%04d.png)\n"},
    {"output without extension",
     "in.png",
     {"@in.png", "@out", "Tinctora()"},
     2,
     "has no extension to choose a format by (tinct writes .mkv, "},
    {"unknown matrix",
     "",
     {"--matrix", "bt470", "a", "b", "c"},
     2,
     "invalid value 'bt470' for --matrix (expected bt601, bt709 or bt2020)"},
    {"unknown range",
     "",
     {"--range=full", "a", "b", "c"},
     2,
     "invalid value 'full' for --range (expected tv or pc)"},
    {"infinite number",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(hue=1e999)"},
     1,
     "script error at column 14: number 1e999 is not a finite 32-bit float"},
    {"malformed number",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(sat=1.2.3)"},
     1,
     "script error at column 14: malformed number '1.2.3'"},
    {"nan is no number",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(sat=nan)"},
     1,
     "script error at column 14: expected a number"},
    {"integer out of range",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(bright=4294967296)"},
     1,
     "script error at column 17: number 4294967296 is out of range for a 32-bit integer"},
    {"unclosed call",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(hue=20"},
     1,
     "script error at column 16: expected ',' or ')', found the end of the script"},
    {"bad chain",
     "in.png",
     {"@in.png", "@out.png", "Tinctora() Tinctivo()"},
     1,
     "script error at column 12: expected '.' and a further call"},
    {"plugin message verbatim",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(brightness=\"bright\")"},
     1,
     "script error at column 1: Tinctora: invalid \"brightness\" parameter (must be "
     "brightness=\"value\", or "
     "\"lightness\")"},
    {"plugin message in a chain",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo().Tinctora(brightness=\"\")"},
     1,
     "script error at column 12: Tinctora: invalid \"brightness\" parameter"},
    {"unknown function",
     "in.png",
     {"@in.png", "@out.png", "Tinctura()"},
     1,
     "script error at column 1: unknown function \"Tinctura\""},
    {"unknown argument",
     "in.png",
     {"@in.png", "@out.png", "Tinctessa(brightness=\"value\")"},
     1,
     "script error at column 11: Tinctessa has no argument \"brightness\""},
    {"string for a number",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(sat=\"2\")"},
     1,
     "script error at column 10: expected a number for sat, found a string"},
    {"too many arguments",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(1, 2, 3, 4, 5)"},
     1,
     "script error at column 22: Tinctivo takes at most 4 arguments after the clip"},
    {"string for a positional number",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(1, \"x\")"},
     1,
     "script error at column 13: expected a number for sat, found a string"},
    {"first wrong argument named",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(\"x\", bogus=1)"},
     1,
     "script error at column 10: expected a number for hue, found a string"},
    {"argument given twice",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo(1).Tinctora(hue=1, HUE=2)"},
     1,
     "script error at column 13: Tinctora: argument \"hue\" given more than once"},
    {"missing output folder",
     "in.png",
     {"@in.png", "@nosuch/out.png", "Tinctora()"},
     1,
     "does not exist"},
    {"unwritable output folder",
     "ro",
     {"lavfi:testsrc2", "@ro/out.png", "Tinctora()"},
     1,
     "is not writable",
     true},
    {"output is the input",
     "in.png",
     {"@in.png", "@in.png", "Tinctora()"},
     1,
     "refusing to overwrite the input"},
    {"frame past the end",
     "short.mkv",
     {"--frame", "9", "@short.mkv", "@out.png", "Tinctora()"},
     1,
     "has only 3 frames; frame 9 does not exist"},
    {"plugin missing",
     "in.png",
     {"--plugin", "@nosuch.so", "@in.png", "@out.png", "Tinctora()"},
     1,
     "cannot load the plugin"},
    {"no arguments", "", {}, 2, "missing INPUT, OUTPUT and 'SCRIPT'"},
    {"unknown option", "", {"--bogus", "a", "b", "c"}, 2, "unknown option --bogus"},
    {"raw input without size", "", {"-", "@out.mkv", "Tinctora()"}, 2, "raw input needs --size"},
    {"bad thread count", "", {"-t", "x", "a", "b", "c"}, 2, "invalid value 'x' for --threads"},
    {"frame chosen for a video output",
     "short.mkv",
     {"--frame", "1", "@short.mkv", "@out.mkv", "Tinctora()"},
     2,
     "--frame chooses the picture of a single-image output"},
    {"raw geometry for a file input",
     "in.png",
     {"--size", "8x8", "@in.png", "@out.png", "Tinctora()"},
     2,
     "describe raw input; "},
    {"raw rate for a file input",
     "short.mkv",
     {"--rate", "50", "@short.mkv", "@out.mkv", "Tinctora()"},
     2,
     "describe raw input; "},
    {"unknown letter in a group", "", {"-Zq", "a", "b", "c"}, 2, "unknown option -Z\n"},
    {"missing value at the end of a group",
     "",
     {"a", "b", "c", "-qt"},
     2,
     "option -t needs a value"},
    {"value for a long option that takes none",
     "",
     {"--quiet=1", "a", "b", "c"},
     2,
     "option --quiet takes no value"},
    {"whole characters quoted",
     "in.png",
     {"@in.png", "@out.png", "Tinct\xC3\xB6ra"},
     1,
     "script error at column 6: expected '.' and a further call, or the end of the script, found "
     "'\xC3\xB6'"},
    {"control bytes escaped",
     "in.png",
     {"@in.png", "@out.png", "Tinctora(hue=1\x01)"},
     1,
     "expected ',' or ')', found '\\x01'"},
    {"newline in a file name escaped",
     "",
     {"@no\nsuch.png", "@out.png", "Tinctora"},
     1,
     "no\\nsuch.png'"},
    {"encoder that cannot be opened",
     "wide.raw",
     {"--raw-in", "--size", "16400x2", "@wide.raw", "@out.mp4", "Tinctora"},
     1,
     "cannot open the libx264 encoder"},
    {"frame number in a folder name",
     "in.png",
     {"@in.png", "@d_%d/out.png", "Tinctora"},
     2,
     "has a frame number in a folder name"},
    {"above 1000 fps into Matroska",
     "fast.raw",
     {"--raw-in", "--size", "8x8", "--rate", "1001", "@fast.raw", "@out.mkv", "Tinctora"},
     1,
     "a frame rate of 1001 fps is above the 1000 Matroska can time"},
    {"gap in a sequence",
     "gap",
     {"@g_%03d.png", "@out.mkv", "Tinctora"},
     1,
     "g_%03d.png' is missing frame file '"},
    {"late gap in a sequence",
     "late gap",
     {"@g_%03d.png", "@out.png", "Tinctora"},
     1,
     "/g_004.png' (the sequence goes on at '"},
    {"bad CRC in a PNG, default threads",
     "badcrc.png",
     {"@badcrc.png", "@out.png", "Tinctora"},
     1,
     "badcrc.png' is corrupt or truncated at frame 0"},
    {"bad CRC in a PNG, one thread",
     "badcrc.png",
     {"-t", "1", "@badcrc.png", "@out.png", "Tinctora"},
     1,
     "badcrc.png' is corrupt or truncated at frame 0"},
    {"bad CRC in a PNG, four threads",
     "badcrc.png",
     {"-t", "4", "@badcrc.png", "@out.nut", "Tinctora"},
     1,
     "badcrc.png' is corrupt or truncated at frame 0"},
    {"unknown simd level",
     "in.png",
     {"--simd", "sse2", "@in.png", "@out.png", "Tinctora()"},
     2,
     "invalid value 'sse2' for --simd (expected auto, scalar, sse4.1, avx2 or avx512)"},
    // The plugin refuses the environment's level: tinct says so as the plugin words it, not as
    // an error of the script.
    {"TINCT_SIMD naming no level",
     "in.png",
     {"@in.png", "@out.png", "Tinctivo().Tinctora()"},
     2,
     "\ntinct: TINCT_SIMD=\"bogus\" names no SIMD level (expected auto, scalar, sse4.1, avx2 or "
     "avx512)\n",
     false,
     "bogus"},
    {"TINCT_SIMD long and with control bytes",
     "in.png",
     {"@in.png", "@out.png", "Tinctora()"},
     2,
     "\ntinct: TINCT_SIMD=\"\\x1B[2Jxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" names no SIMD level",
     false,
     "\x1b[2Jxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    // A newline reads the same from the option and from the environment.
    {"--simd holding a newline",
     "in.png",
     {"--simd", "avx2\n", "@in.png", "@out.png", "Tinctora()"},
     2,
     "invalid value 'avx2\\n' for --simd"},
    {"TINCT_SIMD holding a newline",
     "in.png",
     {"@in.png", "@out.png", "Tinctora()"},
     2,
     "\ntinct: TINCT_SIMD=\"avx2\\n\" names no SIMD level",
     false,
     "avx2\n"},
    {"TINCT_SIMD naming no level under --info",
     "in.png",
     {"--info", "@in.png", "Tinctora"},
     2,
     "\ntinct: TINCT_SIMD=\"avx3\" names no SIMD level",
     false,
     "avx3"},
    // Tinctivo is built, so --simd replaced the environment's value; Tinctora's own error ends it.
    {"--simd over a TINCT_SIMD naming no level",
     "in.png",
     {"--simd", "SSE41", "@in.png", "@out.png", "Tinctivo().Tinctora(brightness=\"\")"},
     1,
     "\ntinct: script error at column 12: Tinctora: invalid \"brightness\" parameter",
     false,
     "bogus"},
    {"info with an operand between input and script",
     "in.png",
     {"--info", "@in.png", "out.png", "Tinctora"},
     2,
     "\ntinct: --info takes INPUT and an optional 'SCRIPT'; extra operand 'out.png'\n"},
    {"info with an extra operand and a broken script",
     "in.png",
     {"--info", "@in.png", "out.png", "Tinctora("},
     2,
     "\ntinct: --info takes INPUT and an optional 'SCRIPT'; extra operand 'out.png'\n"},
    // An empty script is one, under --info as in a run.
    {"info with an empty script",
     "in.png",
     {"--info", "@in.png", ""},
     1,
     "\ntinct: script error at column 1: expected a function call, found the end of the script\n"},
    {"run with an empty script",
     "in.png",
     {"@in.png", "@out.png", ""},
     1,
     "\ntinct: script error at column 1: expected a function call, found the end of the script\n"},
    // Widths Parse caps are told as written.
    {"output frame number 2000000 digits wide",
     "in.png",
     {"@in.png", "@o_%02000000d.png", "Tinctora"},
     2,
     "o_%02000000d.png' numbers frames 2000000 digits wide; FFmpeg's frame numbers are at most "
     "19\n"},
    {"input frame number 1048577 digits wide",
     "",
     {"@i_%1048577d.png", "@out.png", "Tinctora"},
     2,
     "i_%1048577d.png' numbers frames 1048577 digits wide; FFmpeg's frame numbers are at most "
     "19\n"},
    {"frame number wider than 20 digits can say",
     "in.png",
     {"@in.png", "@o_%0123456789012345678901d.png", "Tinctora"},
     2,
     "numbers frames more than 10^20 digits wide; FFmpeg's frame numbers are at most 19\n"},
    {"frame number 20 wide",
     "in.png",
     {"@in.png", "@o_%20d.png", "Tinctora"},
     2,
     "o_%20d.png' numbers frames 20 digits wide; FFmpeg's frame numbers are at most 19\n"},
};

class Errors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Errors, OneLineNonZeroExitNothingLeft) {
  const ErrorCase& c = GetParam();
  if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  Prepare(dir, c.input);
  const std::vector<std::string> before = dir.Entries();
  const Bytes inputBytes = std::string(c.input) == "in.png" ? ReadFile(dir / "in.png") : Bytes();
  std::vector<std::string> args;
  for (const std::string& a : c.args)
    args.push_back(!a.empty() && a[0] == '@' ? dir / a.substr(1) : a);
  const testing::SimdEnvironment environment;
  if (c.simdEnvironment) testing::SimdEnvironment::Set(c.simdEnvironment);
  const RunResult r = Tinct(args);
  const std::string err = "\n" + r.err;  // a message that starts the output matches "\ntinct: "
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(err.find(c.message), std::string::npos) << r.err;
  if (c.status == 1) {
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  EXPECT_EQ(dir.Entries(), before);
  if (!inputBytes.empty()) {
    EXPECT_EQ(ReadFile(dir / "in.png"), inputBytes);
  }
  if (Exists(dir / "ro")) {
    EXPECT_EQ(clitest::Run("/bin/ls", {"-A", dir / "ro"}).out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Errors, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                           // Builds a name gtest accepts: "bad CRC in a PNG, one thread" becomes
                           // "bad_CRC_in_a_PNG__one_thread", with the comma and the space each
                           // giving an underscore.
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(*p) ? *p : '_';
                           return n;
                         });

}  // namespace
}  // namespace tinct::clitest
