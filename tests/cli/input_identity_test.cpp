// An input named through a URL, a protocol, a list or a lavfi graph is still known as the
// input: the output cannot replace any file it reads. Names are spelled relative to the
// folder tinct runs in, as a user would; "@" stands for that folder's absolute path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

namespace tinct::clitest {
namespace {

// c.mkv and d.mkv (3 frames each), a:b.mkv (a copy of c.mkv), s/img_001.png .. s/img_003.png,
// an ffconcat list of both videos and an HLS playlist of them.
void MakeInputs(const TempDir& dir) {
  for (const char* name : {"c.mkv", "d.mkv"})
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24:rate=25", "-frames:v", "3", "-c:v", "ffv1",
            dir / name});
  WriteFile(dir / "a:b.mkv", ReadFile(dir / "c.mkv"));
  mkdir((dir / "s").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-start_number", "1",
          dir / "s/img_%03d.png"});
  const std::string list = "ffconcat version 1.0\nfile c.mkv\nfile 'd.mkv'\n";
  WriteFile(dir / "list.ffconcat", Bytes(list.begin(), list.end()));
  const std::string playlist =
      "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.12,\nc.mkv\n#EXTINF:0.12,\nd.mkv\n#EXT-X-"
      "ENDLIST\n";
  WriteFile(dir / "p.m3u8", Bytes(playlist.begin(), playlist.end()));
  const std::string files = "c.mkv\nd.mkv\n";
  WriteFile(dir / "files.nut", Bytes(files.begin(), files.end()));
}

struct IdentityCase {
  const char* what;
  const char* input;
  const char* output;
  // Rows that give three values get this text; the two rows whose files cannot be determined
  // replace it.
  const char* message = "refusing to overwrite the input";
};

const IdentityCase kIdentities[] = {
    {"file URL", "file://@/c.mkv", "c.mkv"},
    {"file URL through a dot folder", "file://@/./c.mkv", "./c.mkv"},
    {"async over a file URL", "async:file://@/c.mkv", "c.mkv"},
    {"cache over a file URL", "cache:file://@/c.mkv", "c.mkv"},
    {"subfile of a file URL", "subfile,,start,0,end,0,,:file://@/c.mkv", "c.mkv"},
    {"crypto over a file URL", "crypto+file://@/c.mkv", "c.mkv"},
    {"second part of a concat URL", "concat:file://@/c.mkv|d.mkv", "d.mkv"},
    {"member of a concatf list", "concatf:file://@/files.nut", "d.mkv"},
    {"the concatf list itself", "concatf:file://@/files.nut", "files.nut"},
    {"sequence through a file URL", "file://@/s/img_%03d.png", "s/img_002.png"},
    {"movie source of a graph", "lavfi:movie=c.mkv", "c.mkv"},
    {"movie source by its option name", "lavfi:movie=filename=c.mkv", "c.mkv"},
    {"quoted movie source in a chain", "lavfi:movie='c.mkv'[v];[v]null", "c.mkv"},
    {"movie source through the file protocol", "lavfi:movie=file\\\\:c.mkv,null", "c.mkv"},
    {"movie source behind an amovie one", "lavfi:amovie=d.mkv[a];movie=c.mkv", "d.mkv"},
    {"movie source by absolute URL", "lavfi:movie=file\\\\://@/c.mkv", "c.mkv"},
    {"file protocol without slashes", "file:c.mkv", "c.mkv"},
    {"file protocol through a dot folder", "file:./c.mkv", "c.mkv"},
    {"async over a plain name", "async:c.mkv", "c.mkv"},
    {"cache over a plain name", "cache:c.mkv", "c.mkv"},
    {"subfile of a plain name", "subfile,,start,0,end,0,,:c.mkv", "c.mkv"},
    {"second part of a concat of plain names", "concat:d.mkv|c.mkv", "c.mkv"},
    {"concat inside async", "async:concat:d.mkv|c.mkv", "./c.mkv"},
    {"sequence through the file protocol", "file:s/img_%03d.png", "s/img_002.png"},
    {"colon in a name that is no protocol", "a:b.mkv", "./a:b.mkv"},
    {"first file of an ffconcat list", "list.ffconcat", "c.mkv"},
    {"second file of an ffconcat list", "list.ffconcat", "d.mkv"},
    {"first segment of a playlist", "p.m3u8", "c.mkv"},
    {"last segment of a playlist", "p.m3u8", "d.mkv"},
    {"a protocol whose files cannot be named", "hls+file://@/p.m3u8", "o.mkv",
     "cannot tell which files the input"},
    {"a protocol tinct does not know", "bogus://@/c.mkv", "o.mkv",
     "cannot tell which files the input"},
};

class InputIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(InputIdentity, RefusedAndEveryInputFileUntouched) {
  const IdentityCase& c = GetParam();
  TempDir dir;
  MakeInputs(dir);
  const auto before = Snapshot(dir.path());
  SpawnOptions options;
  // The relative outputs and inputs of the table only name the files made above if tinct runs in
  // this folder.
  options.workDir = dir.path();
  // Beside the folder, not in it, or the file would show up as a difference between the snapshots.
  options.stderrPath = dir.path() + ".err";
  const Finished f = WaitFor(
      SpawnTinct({"-q", Replace(c.input, "@", dir.path()), c.output, "Tinctora(hue=90)"}, options));
  const Bytes err = ReadFile(options.stderrPath);
  unlink(options.stderrPath.c_str());
  const std::string message(err.begin(), err.end());
  EXPECT_EQ(f.status, 1) << message;
  EXPECT_NE(message.find(c.message), std::string::npos) << message;
  // Exactly one line: the refusal comes without further messages from the libraries around it.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  // Covers more than the input's content: an o.mkv or a temporary file left behind would also be a
  // difference.
  EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Spellings, InputIdentity, ::testing::ValuesIn(kIdentities),
                         [](const ::testing::TestParamInfo<IdentityCase>& info) {
                           return CaseName(info.param.what);
                         });

// Graphs of FFmpeg's test sources read no file and are written as before, and a URL input
// is written to another name.
TEST(InputIdentity, TestSourcesAndOtherOutputsStillRun) {
  TempDir dir;
  MakeInputs(dir);
  // Each input yields 3 frames: 0.12 s at the sources' default 25 per second, or the whole of
  // c.mkv.
  for (const std::string& input :
       {std::string("lavfi:testsrc2=size=32x24:duration=0.12"),
        std::string("lavfi:smptehdbars=size=32x24:d=0.12,hue=h=90"),
        "file://" + dir.path() + "/c.mkv", std::string("lavfi:movie=") + dir.path() + "/c.mkv"}) {
    RunResult r = Tinct({"-q", input, dir / "o.mkv", "Tinctora"});
    EXPECT_EQ(r.status, 0) << input << ": " << r.err;
    // 32 x 24 pixels of 4 bytes, 3 times: 9216 bytes.
    EXPECT_EQ(DecodeRaw(dir / "o.mkv", "bgra").size(), 32u * 24 * 4 * 3) << input;
    // Removed so that the next round cannot pass on this round's output.
    unlink((dir / "o.mkv").c_str());
  }
}

}  // namespace
}  // namespace tinct::clitest
