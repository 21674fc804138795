// No spelling of the output, and no redirection of stdout, replaces a file the input is read
// from; a sequence is committed whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

namespace tinct::clitest {
namespace {

// s/img_001.png .. s/img_003.png, c.nut, and links to both.
void MakeInputs(const TempDir& dir) {
  // The folder has to exist first, as ffmpeg does not create folders for the pictures it writes.
  mkdir((dir / "s").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-start_number", "1",
          dir / "s/img_%03d.png"});
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "3", "-c:v", "rawvideo",
          "-pix_fmt", "bgra", dir / "c.nut"});
  // A symlink's relative target is resolved from the link's own folder, so this reaches the
  // picture whatever the test's working directory is.
  ASSERT_EQ(symlink("s/img_002.png", (dir / "soft.png").c_str()), 0);
  // A hard link is a second name for the same inode. Resolving paths cannot show that the two
  // names are one file; device and inode numbers can.
  ASSERT_EQ(link((dir / "c.nut").c_str(), (dir / "hard.nut").c_str()), 0);
}

struct OverwriteCase {
  const char* what;
  const char* input;
  const char* output;  // relative to the folder; "@/x": its absolute path; stdout is appended to
                       // `appendTo` when that is given
  const char* appendTo = "";
};

const OverwriteCase kOverwrites[] = {
    {"same sequence through dot slash", "s/img_%03d.png", "./s/img_%03d.png"},
    {"same sequence by absolute path", "s/img_%03d.png", "@/s/img_%03d.png"},
    {"same sequence with %3d for %03d", "s/img_%03d.png", "s/img_%3d.png"},
    {"sequence through a folder alias", "s/img_%03d.png", "s/../s/img_%03d.png"},
    {"one picture of the input sequence", "s/img_%03d.png", "s/img_002.png"},
    {"a link to a picture of the sequence", "s/img_%03d.png", "soft.png"},
    {"a sequence holding the input picture", "s/img_001.png", "s/img_%03d.png"},
    {"a hard link to the input", "c.nut", "hard.nut"},
    {"stdout appended to the input", "c.nut", "-", "c.nut"},
    {"stdout appended to a link of the input", "hard.nut", "-", "c.nut"},
    {"stdout appended to a file of the sequence", "s/img_%03d.png", "-", "s/img_003.png"},
    // The other names of stdout, and an output's file: prefix, lead to the same files.
    {"proc self fd 1 appended to the input", "c.nut", "/proc/self/fd/1", "c.nut"},
    {"pipe 1 appended to the input", "c.nut", "pipe:1", "c.nut"},
    {"the input through file", "c.nut", "file:c.nut"},
    {"a link to a picture of the sequence through file", "s/img_%03d.png", "file:soft.png"},
};

class Overwrite : public ::testing::TestWithParam<OverwriteCase> {};

TEST_P(Overwrite, RefusedAndEveryInputFileUntouched) {
  const OverwriteCase& c = GetParam();
  TempDir dir;
  MakeInputs(dir);
  // Taken once the inputs and links exist and before tinct starts, so any later difference is the
  // run's doing.
  const auto before = Snapshot(dir.path());
  // Run in the folder, so that names are spelled as a user would: relative unless "@".
  SpawnOptions options;
  options.workDir = dir.path();
  // Kept beside the folder, not in it, or the log itself would make the second snapshot differ.
  options.stderrPath = dir.path() + ".err";
  if (*c.appendTo) options.stdoutPath = dir / c.appendTo;
  // Skipping just the "@" keeps the slash: "@/s/img_%03d.png" becomes the folder's path followed
  // by "/s/img_%03d.png".
  const std::string output = c.output[0] == '@' ? dir.path() + (c.output + 1) : c.output;
  const Finished f = WaitFor(SpawnTinct({"-q", c.input, output, "Tinctora(hue=90)"}, options));
  const Bytes err = ReadFile(options.stderrPath);
  unlink(options.stderrPath.c_str());
  const std::string message(err.begin(), err.end());
  EXPECT_EQ(f.status, 1) << message;
  EXPECT_NE(message.find("refusing to overwrite the input"), std::string::npos) << message;
  // One newline means the refusal is the whole of stderr, with no further messages around it.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Spellings, Overwrite, ::testing::ValuesIn(kOverwrites),
                         [](const ::testing::TestParamInfo<OverwriteCase>& info) {
                           return CaseName(info.param.what);
                         });

TEST(SequenceCommit, AFolderInTheWayStopsItBeforeAnyFileMoves) {
  TempDir dir;
  mkdir((dir / "q").c_str(), 0755);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "6", "-start_number", "1",
          dir / "q/o_%03d.png"});
  // The folder blocks the fourth of six outputs. Moving files one by one without checking first
  // would leave o_001.png to o_003.png behind, and the final snapshot would show them.
  mkdir((dir / "o_004.png").c_str(), 0755);
  const auto before = Snapshot(dir.path());
  RunResult r = Tinct({"-q", dir / "q/o_%03d.png", dir / "o_%03d.png", "Tinctora"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("o_004.png': a folder of that name is in the way"), std::string::npos)
      << r.err;
  EXPECT_EQ(Snapshot(dir.path()), before);
}

// The counterpart to the refusals: sharing a folder and numbering with the input is allowed as
// long as no file name coincides.
TEST(SequenceCommit, ADifferentSequenceBesideTheInputIsWritten) {
  TempDir dir;
  MakeInputs(dir);
  RunResult r = Tinct({"-q", dir / "s/img_%03d.png", dir / "s/out_%03d.png", "Tinctora(hue=90)"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Three input pictures plus three written ones; the links and c.nut lie outside this folder.
  EXPECT_EQ(Snapshot(dir.path() + "/s").size(), 6u);
}

}  // namespace
}  // namespace tinct::clitest
