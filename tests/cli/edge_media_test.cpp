// Media at the edges: frames a pixel wide, pixel shapes, long names, folders with a % in
// them, the largest float, hues a turn apart, a long chain on a still, audio at rates AAC does
// not take and audio that starts after the last frame kept.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "harness.h"

namespace tinct::clitest {
namespace {

// Runs the tool on unusual but valid media and arguments, and checks the files it writes. The
// reference is either the plugin applied directly to the same bytes, or what ffprobe and a folder
// listing say about the output. This helper reads one field of the video stream for the pixel
// shape checks. Each test works in a temporary folder of its own, and some also list that folder
// to see that nothing else was left in it.
std::string Probe(const std::string& path, const std::string& entry) {
  // The trailing newlines and commas of the csv output are stripped below, so "16:11\n" compares
  // equal to "16:11". No output at all gives an empty string.
  std::string s =
      Ffprobe({"-select_streams", "v", "-show_entries", "stream=" + entry, "-of", "csv=p=0", path});
  while (!s.empty() && (s.back() == '\n' || s.back() == ',')) s.pop_back();
  return s;
}

class TinyFrames : public ::testing::TestWithParam<std::pair<int, int>> {};

// Encodes two raw frames to lossless formats and decodes them again, so any difference from the
// direct call comes from the tool's own handling of such small sizes.
TEST_P(TinyFrames, LosslessOutputsCarryThePluginsBytes) {
  const auto [w, h] = GetParam();
  TempDir dir;
  const Bytes src = PatternFrames(w, h, 4, 2, 9);
  WriteFile(dir / "in.bgra", src);
  // Must hold the same values and types as the script text below, an integer hue and a float sat,
  // or the reference differs.
  const Call call{"Tinctivo", {}, {{"hue", AVSValue(50)}, {"sat", AVSValue(1.4f)}}};
  const Bytes expected = ApplyDirect({call}, src, w, h, 4, 2);
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  for (const char* out : {"out.mkv", "out.png", "out.nut"}) {
    RunResult r = Tinct({"-q", "--raw-in", "--size", size, dir / "in.bgra", dir / out,
                         "Tinctivo(hue=50, sat=1.4)"});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    const Bytes got = DecodeRaw(dir / out, "bgra");
    // A .png holds only the first frame: at 3x2 that is the first 24 of the 48 expected bytes.
    const Bytes want = std::string(out) == "out.png"
                           ? Bytes(expected.begin(), expected.begin() + w * h * 4)
                           : expected;
    EXPECT_EQ(got, want) << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TinyFrames,
                         ::testing::Values(std::make_pair(1, 1), std::make_pair(1, 7),
                                           std::make_pair(7, 1), std::make_pair(3, 2),
                                           std::make_pair(2, 3), std::make_pair(2, 2)),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" +
                                  std::to_string(info.param.second);
                         });

TEST(AspectRatio, CarriedToEveryOutputThatHoldsOne) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-vf", "setsar=16/11", "-frames:v",
          "2", "-c:v", "ffv1", dir / "in.mkv"});
  // Makes sure the input really carries the shape, so that a failure below is the tool's.
  ASSERT_EQ(Probe(dir / "in.mkv", "sample_aspect_ratio"), "16:11");
  for (const char* out : {"out.mkv", "out.mp4", "out.nut", "out.png", "out.jpg", "out.tif"}) {
    RunResult r = Tinct({"-q", dir / "in.mkv", dir / out, "Tinctora(hue=30)"});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    EXPECT_EQ(Probe(dir / out, "sample_aspect_ratio"), "16:11") << out;
  }
  // Square pixels stay square.
  RunResult r = Tinct({"-q", "lavfi:testsrc2=size=64x48:duration=0.2", dir / "sq.mkv", "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Probe(dir / "sq.mkv", "sample_aspect_ratio"), "1:1");
}

TEST(FrameRate, AThousandFramesASecondFitMatroska) {
  TempDir dir;
  WriteFile(dir / "in.bgra", PatternFrames(8, 8, 4, 5, 4));
  RunResult r = Tinct({"-q", "--raw-in", "--size", "8x8", "--rate", "1000", dir / "in.bgra",
                       dir / "out.mkv", "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Matroska usually counts time in milliseconds, so at 1000 frames a second each frame gets a
  // tick of its own. Repeated or skipped numbers here would mean rounded times.
  EXPECT_EQ(Ffprobe({"-show_entries", "packet=pts", "-of", "csv=p=0", dir / "out.mkv"}),
            "0\n1\n2\n3\n4\n");
}

// Names up to the folder's limit (255 bytes) are written; the hidden temporary name is
// shortened to fit. One byte more is refused, naming the length.
TEST(LongNames, UpToTheFoldersLimit) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=16x16", "-frames:v", "1", dir / "in.png"});
  for (size_t length : {241, 242, 255}) {
    // The length counts the four bytes of ".png".
    const std::string name = std::string(length - 4, 'n') + ".png";
    RunResult r = Tinct({"-q", dir / "in.png", dir / name, "Tinctora"});
    EXPECT_EQ(r.status, 0) << length << ": " << r.err;
    EXPECT_TRUE(Exists(dir / name)) << length;
    // Clears the way for the last check, which expects in.png alone in the folder.
    unlink((dir / name).c_str());
  }
  // 252 + 4 = 256 bytes, one above the limit.
  RunResult r = Tinct({"-q", dir / "in.png", dir / (std::string(252, 'n') + ".png"), "Tinctora"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is 256 bytes long; the folder allows 255"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"in.png"});
}

TEST(Folders, APercentInAFolderNameIsThatFoldersOwn) {
  TempDir dir;
  mkdir((dir / "100%").c_str(), 0755);
  // Only the %02d in the file name is a pattern; the % of the folder is plain text. The test
  // source has no end of its own, so -n 2 sets the length of the sequence.
  RunResult r =
      Tinct({"-q", "-n", "2", "lavfi:testsrc2=size=16x16", dir / "100%/f_%02d.png", "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tinct({"-q", "lavfi:testsrc2=size=16x16", dir / "100%/one.png", "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  // -A lists hidden names too, so a leftover temporary file would show up here.
  EXPECT_EQ(clitest::Run("/bin/ls", {"-A", dir / "100%"}).out, "f_01.png\nf_02.png\none.png\n");
}

TEST(Numbers, TheLargestFloatAsUsuallyWritten) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=16x16", "-frames:v", "1", dir / "in.png"});
  // 3.4028235e38 lies slightly above the largest float but rounds to it. The limit therefore has
  // to be applied after rounding to float; comparing the wider value would refuse this common
  // spelling.
  for (const char* script : {"Tinctora(sat=3.4028235e38)", "Tinctivo(cont=-3.4028235e+38)",
                             "Tinctessa(bright=3.40282346e38)"}) {
    RunResult r = Tinct({"-q", dir / "in.png", dir / "out.png", script});
    EXPECT_EQ(r.status, 0) << script << ": " << r.err;
  }
}

struct TurnCase {
  const char* function;
  float hue;      // against hue + 360
  int differing;  // colours of the 16,777,216 whose pixels differ (docs/numeric-behaviour.md)
};

void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << c.function << "(hue=" << c.hue << ") against hue=" << c.hue + 360;
}

const TurnCase kTurns[] = {
    {"Tinctora", 0, 89229}, {"Tinctessa", 0, 88290}, {"Tinctivo", 0, 0},
    {"Tinctora", 60, 0},    {"Tinctora", -420, 0},   {"Tinctivo", -30, 126870},
};

class HueTurn : public ::testing::TestWithParam<TurnCase> {};

// The table rounds r 60 / c + hue half away from zero before taking it modulo 360: hues a turn
// apart agree only where that sum keeps its sign, and the figures the docs give are these.
TEST_P(HueTurn, ColoursThatDifferATurnApart) {
  const TurnCase& c = GetParam();
  Bytes all(size_t{1} << 26);
  for (size_t i = 0; i < (size_t{1} << 24); ++i) {
    all[4 * i] = static_cast<uint8_t>(i);
    all[4 * i + 1] = static_cast<uint8_t>(i >> 8);
    all[4 * i + 2] = static_cast<uint8_t>(i >> 16);
    all[4 * i + 3] = 255;
  }
  const Bytes a =
      ApplyDirect({{c.function, {}, {{"hue", AVSValue(c.hue)}}}}, all, 4096, 4096, 4, 1);
  const Bytes b =
      ApplyDirect({{c.function, {}, {{"hue", AVSValue(c.hue + 360)}}}}, all, 4096, 4096, 4, 1);
  int differing = 0;
  for (size_t i = 0; i < a.size(); i += 4)
    differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  EXPECT_EQ(differing, c.differing);
}

INSTANTIATE_TEST_SUITE_P(Cases, HueTurn, ::testing::ValuesIn(kTurns),
                         [](const ::testing::TestParamInfo<TurnCase>& info) {
                           const int hue = static_cast<int>(info.param.hue);
                           return std::string(info.param.function) + "_" +
                                  (hue < 0 ? "minus" + std::to_string(-hue) : std::to_string(hue));
                         });

// A still is cut into bands; the chain is built once for them, not once more for the clip,
// so a long chain costs a still what it costs a one-frame video.
TEST(LongChain, BuiltOnceForAStill) {
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "in.png"});
  std::string chain = "Tinctora(hue=1)";
  for (int i = 2; i <= 100; ++i) chain += ".Tinctora(hue=" + std::to_string(i) + ")";
  const Finished still = TinctMeasured({"-q", dir / "in.png", dir / "out.png", chain}, dir / "err");
  const Finished video = TinctMeasured({"-q", dir / "in.png", dir / "out.nut", chain}, dir / "err");
  // A run that failed early would use little memory and make the comparison below meaningless.
  ASSERT_EQ(still.status, 0);
  ASSERT_EQ(video.status, 0);
  // Peak memory stands in for the number of times the chain is built. The still may use up to a
  // quarter more than the video: against 100000 KB it must stay under 125000 KB.
  EXPECT_LT(still.maxRssKb, video.maxRssKb * 5 / 4)
      << still.maxRssKb << " KB against " << video.maxRssKb << " KB";
}

// The sound of an output's first audio stream, decoded to mono 16-bit at 48 kHz: how many
// samples, and the largest of them.
struct Sound {
  size_t samples = 0;
  int peak = 0;
};

Sound SoundOf(const std::string& path) {
  const RunResult pcm =
      clitest::Run(FFMPEG_EXE, {"-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1",
                                "-ar", "48000", "-f", "s16le", "-"});
  EXPECT_EQ(pcm.status, 0) << pcm.err;
  Sound s;
  s.samples = pcm.out.size() / 2;
  for (size_t i = 0; i < s.samples; ++i)
    s.peak = std::max(s.peak, std::abs(static_cast<int>(static_cast<int16_t>(
                                  static_cast<uint8_t>(pcm.out[2 * i]) |
                                  static_cast<uint8_t>(pcm.out[2 * i + 1]) << 8))));
  return s;
}

struct RateCase {
  const char* what;
  int rate;            // of the FLAC source
  const char* output;  // a container that holds FLAC only experimentally: converted to AAC
  int written;         // the AAC stream's rate
  const char* note;    // the whole note, after "tinct: note: "
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.what; }

const RateCase kRates[] = {
    {"192 kHz into MP4 is resampled to the highest AAC rate", 192000, "o.mp4", 96000,
     "flac audio (192 kHz, resampled to 96 kHz: AAC goes no higher) converted to AAC: the "
     "container cannot hold it as it is"},
    {"176.4 kHz into MOV is resampled to the highest AAC rate", 176400, "o.mov", 96000,
     "flac audio (176.4 kHz, resampled to 96 kHz: AAC goes no higher) converted to AAC: the "
     "container cannot hold it as it is"},
    {"50 kHz into MP4 goes down to 48 kHz, not up", 50000, "o.mp4", 48000,
     "flac audio (50 kHz, resampled to 48 kHz: AAC takes no rate between) converted to AAC: the "
     "container cannot hold it as it is"},
    {"4 kHz into MP4 is resampled to the lowest AAC rate", 4000, "o.mp4", 7350,
     "flac audio (4 kHz, resampled to 7.35 kHz: AAC goes no lower) converted to AAC: the "
     "container cannot hold it as it is"},
    {"44.1 kHz into MP4 keeps its rate", 44100, "o.mp4", 44100,
     "flac audio converted to AAC: the container cannot hold it as it is"},
};

class AacRate : public ::testing::TestWithParam<RateCase> {};

// AAC takes 13 rates from 7.35 to 96 kHz. Audio at another rate is resampled to the highest of
// them not above its own (none is made up), or to the lowest, and the note says so.
TEST_P(AacRate, TheNoteSaysWhatTheRateBecame) {
  const RateCase& c = GetParam();
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=" + std::to_string(c.rate), "-t", "0.4", "-c:v", "ffv1",
          "-c:a", "flac", dir / "in.mkv"});
  const RunResult r = Tinct({dir / "in.mkv", dir / c.output, "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ffprobe({"-select_streams", "a", "-show_entries", "stream=codec_name,sample_rate",
                     "-of", "csv=p=0", dir / c.output}),
            "aac," + std::to_string(c.written) + "\n");
  EXPECT_NE(r.err.find(std::string("tinct: note: ") + c.note + "\n"), std::string::npos) << r.err;
  const Sound sound = SoundOf(dir / c.output);
  EXPECT_NEAR(static_cast<double>(sound.samples), 19200.0, 2048.0);
  EXPECT_GT(sound.peak, 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, AacRate, ::testing::ValuesIn(kRates),
                         [](const ::testing::TestParamInfo<RateCase>& info) {
                           return CaseName(info.param.what);
                         });

struct LateAudioCase {
  const char* what;
  const char* codec;  // of the source's audio, which starts 1 s after its video
  const char* output;
  const char* written;  // the output's audio codec
};

void PrintTo(const LateAudioCase& c, std::ostream* os) { *os << c.what; }

const LateAudioCase kLateAudio[] = {
    {"FLAC into Matroska", "flac", "o.mkv", "flac"},
    {"Vorbis into Matroska", "libvorbis", "o.mkv", "vorbis"},
    {"AAC into MP4", "aac", "o.mp4", "aac"},
    {"FLAC into MP4, converted", "flac", "o.mp4", "aac"},
    {"PCM into NUT", "pcm_s16le", "o.nut", "pcm_s16le"},
};

class LateAudio : public ::testing::TestWithParam<LateAudioCase> {};

// -n 5 keeps 0.2 s of a clip whose sound starts at 1 s: the audio track is kept, as a run
// without -n keeps it, and holds silence for those 0.2 s (which is what the clip plays there)
// instead of no packets at all.
TEST_P(LateAudio, FramesLimitBeforeTheSoundStartsWritesSilence) {
  const LateAudioCase& c = GetParam();
  TempDir dir;
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=48000", "-t", "2", "-af", "asetpts=PTS+1/TB", "-c:v",
          "ffv1", "-c:a", c.codec, dir / "in.mkv"});
  const RunResult r = Tinct({"-q", "-n", "5", dir / "in.mkv", dir / c.output, "Tinctora"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Ffprobe({"-count_packets", "-show_entries", "stream=codec_type,nb_read_packets", "-of",
                     "csv=p=0", dir / c.output})
                .substr(0, 8),
            "video,5\n");
  const std::string audio =
      Ffprobe({"-select_streams", "a", "-count_packets", "-show_entries",
               "stream=codec_name,nb_read_packets", "-of", "csv=p=0", dir / c.output});
  ASSERT_EQ(audio.substr(0, audio.find(',') + 1), std::string(c.written) + ",") << audio;
  EXPECT_GT(std::atoi(audio.c_str() + audio.find(',') + 1), 0) << audio;
  const Sound sound = SoundOf(dir / c.output);
  EXPECT_NEAR(static_cast<double>(sound.samples), 9600.0, 2048.0);
  EXPECT_EQ(sound.peak, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LateAudio, ::testing::ValuesIn(kLateAudio),
                         [](const ::testing::TestParamInfo<LateAudioCase>& info) {
                           return CaseName(info.param.what);
                         });

}  // namespace
}  // namespace tinct::clitest
