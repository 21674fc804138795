// tinct loads its own plugin and no other: the one --plugin or $TINCT_PLUGIN names, else the
// one beside it in the install layout (PREFIX/bin/tinct -> PREFIX/lib/tinct/libtinct.so). A
// path there that is missing, a link to nothing or a loop, a folder, a FIFO, or a file that is
// no library for this process (truncated, text, a Windows DLL, 32-bit, another processor's)
// ends the run with one line naming it and exit status 1, never a signal or a wait; and an
// installed tinct whose plugin is gone never falls back on the build tree's.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>

#include "bounded_run.h"
#include "harness.h"

namespace tinct::clitest {
namespace {

std::string RealPath(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return "";
  std::string s = r;
  free(r);
  return s;
}

// `cmake --install` of the build's cli component under `prefix`; the real path of the plugin
// place the installed tinct looks at.
std::string Install(const std::string& prefix) {
  const RunResult r = clitest::Run(
      CMAKE_EXE, {"--install", TINCT_BUILD_DIR, "--prefix", prefix, "--component", "cli"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  return RealPath(prefix) + "/" + TINCT_INSTALL_LIBDIR + "/tinct/libtinct.so";
}

std::string InstalledTinct(const std::string& prefix) {
  return prefix + "/" + TINCT_INSTALL_BINDIR + "/tinct";
}

// The real paths of every libtinct.so the dynamic loader opened, from LD_DEBUG=files lines;
// relative names are taken in `workDir` (the test's own folder when empty).
std::set<std::string> LoadedPlugins(const std::string& err, const std::string& workDir = "") {
  std::set<std::string> loaded;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("file=");
    const size_t end = line.find("libtinct.so", at);
    if (at == std::string::npos || end == std::string::npos) continue;
    const std::string name = line.substr(at + 5, end + 11 - (at + 5));
    loaded.insert(RealPath(name[0] == '/' || workDir.empty() ? name : workDir + "/" + name));
  }
  return loaded;
}

// How the plugin's place is broken.
enum class Broken {
  kMissing,
  kDanglingLink,
  kLinkLoop,
  kFolder,
  kFifo,
  kPrefix,  // the first bytes of the real plugin
  kText,
  kWindowsDll,
  kElf32,
  kOtherMachine,
  kUnreadable,
};

struct BrokenCase {
  const char* what;
  Broken broken;
  const char* reason;  // what follows the path in the message, up to its end or its numbers
  size_t (*keep)(const Bytes& plugin) = nullptr;  // kPrefix: how many bytes
};

const BrokenCase kBroken[] = {
    {"missing", Broken::kMissing, "No such file or directory"},
    {"dangling link", Broken::kDanglingLink, "it is a link to nothing"},
    {"link loop", Broken::kLinkLoop, "it is a loop of links"},
    {"folder", Broken::kFolder, "it is a folder"},
    {"FIFO", Broken::kFifo, "it is not a regular file"},
    {"empty", Broken::kPrefix, "it is empty", [](const Bytes&) -> size_t { return 0; }},
    {"cut inside the ELF header", Broken::kPrefix, "it is truncated: it ends inside its ELF header",
     [](const Bytes&) -> size_t { return 10; }},
    {"the ELF header alone", Broken::kPrefix, "it is truncated: its headers need",
     [](const Bytes&) -> size_t { return sizeof(Elf64_Ehdr); }},
    {"just past the ELF header", Broken::kPrefix, "it is truncated: its headers need",
     [](const Bytes&) -> size_t { return sizeof(Elf64_Ehdr) + 1; }},
    {"the headers and no segment", Broken::kPrefix, "it is truncated: its headers need",
     [](const Bytes& b) -> size_t {
       Elf64_Ehdr eh;
       std::memcpy(&eh, b.data(), sizeof eh);
       return eh.e_phoff + size_t{eh.e_phnum} * eh.e_phentsize;
     }},
    {"half", Broken::kPrefix, "it is truncated: its headers need",
     [](const Bytes& b) -> size_t { return b.size() / 2; }},
    {"one byte short", Broken::kPrefix, "it is truncated: its headers need",
     [](const Bytes& b) -> size_t { return b.size() - 1; }},
    {"text file", Broken::kText, "it is not an ELF library"},
    {"Windows DLL", Broken::kWindowsDll, "it is not an ELF library"},
    {"32-bit ELF", Broken::kElf32, "it is a 32-bit library; this program loads 64-bit ones"},
    {"another processor", Broken::kOtherMachine,
     "it is a library for another processor (ELF machine 183)"},
    {"unreadable", Broken::kUnreadable, "Permission denied"},
};

// Puts the broken plugin at `path`, whose folder exists and holds nothing else.
void MakeBroken(const BrokenCase& c, const std::string& path) {
  const Bytes plugin = ReadFile(TINCT_PLUGIN_FILE);
  ASSERT_GT(plugin.size(), sizeof(Elf64_Ehdr));
  unlink(path.c_str());
  Bytes b = plugin;
  switch (c.broken) {
    case Broken::kMissing:
      return;
    case Broken::kDanglingLink:
      ASSERT_EQ(symlink("gone.so", path.c_str()), 0);
      return;
    case Broken::kLinkLoop:
      ASSERT_EQ(symlink("libtinct.so", path.c_str()), 0);  // itself
      return;
    case Broken::kFolder:
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      return;
    case Broken::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      return;
    case Broken::kPrefix:
      b.resize(c.keep(plugin));
      break;
    case Broken::kText: {
      const std::string text = "this is not a library\n";
      b.assign(text.begin(), text.end());
      break;
    }
    case Broken::kWindowsDll: {
      // An MZ stub whose e_lfanew points at a PE header for x86-64.
      b.assign(512, 0);
      b[0] = 'M';
      b[1] = 'Z';
      b[0x3c] = 0x80;
      const uint8_t pe[] = {'P', 'E', 0, 0, 0x64, 0x86};
      std::memcpy(b.data() + 0x80, pe, sizeof pe);
      break;
    }
    case Broken::kElf32:
      b[EI_CLASS] = ELFCLASS32;
      break;
    case Broken::kOtherMachine:
      b[18] = EM_AARCH64 & 0xff;  // e_machine, little-endian
      b[19] = EM_AARCH64 >> 8;
      break;
    case Broken::kUnreadable:
      break;
  }
  WriteFile(path, b);
  if (c.broken == Broken::kUnreadable) {
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
  }
}

constexpr char kSetpriv[] = "/usr/bin/setpriv";

// Where the broken plugin is met: installed beside tinct, or named by --plugin or $TINCT_PLUGIN.
enum class Via { kInstalled, kOption, kEnvironment };

class BrokenPlugin : public ::testing::TestWithParam<std::tuple<BrokenCase, Via>> {};

TEST_P(BrokenPlugin, OneLineNamingItNoSignal) {
  const BrokenCase& c = std::get<0>(GetParam());
  const Via via = std::get<1>(GetParam());
  TempDir dir;
  std::string exe = TINCT_EXE, path;
  BoundedOptions options;
  options.unset = {"TINCT_PLUGIN"};
  std::vector<std::string> args{"--list"};
  // Root reads a file of mode 000: tinct runs as nobody then, where that can be done.
  const bool asNobody = c.broken == Broken::kUnreadable && geteuid() == 0;
  const std::vector<std::string> nobody{"--reuid=65534", "--regid=65534", "--clear-groups"};
  if (asNobody) {
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    std::vector<std::string> probe = nobody;
    probe.insert(probe.end(), {TINCT_EXE, "--version"});
    if (RunBounded(kSetpriv, probe).status != 0) {
      GTEST_SKIP() << "root reads a file of mode 000, and tinct cannot be run as nobody here";
    }
  }
  if (via == Via::kInstalled) {
    path = Install(dir / "prefix");
    exe = InstalledTinct(dir / "prefix");
  } else {
    ASSERT_EQ(mkdir((dir / "lib").c_str(), 0755), 0);
    path = RealPath(dir.path()) + "/lib/libtinct.so";
    if (via == Via::kOption)
      args.insert(args.begin(), {"--plugin", path});
    else
      options.env = {{"TINCT_PLUGIN", path}};
  }
  MakeBroken(c, path);
  if (asNobody) {
    args.insert(args.begin(), exe);
    args.insert(args.begin(), nobody.begin(), nobody.end());
    exe = kSetpriv;
  }
  const BoundedResult r = RunBounded(exe, args, options);
  chmod(path.c_str(), 0644);  // for the folder's removal
  ASSERT_FALSE(r.timedOut) << "tinct waited on the plugin's path";
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string head = "tinct: cannot load the plugin \"" + path + "\": " + c.reason;
  EXPECT_EQ(r.err.compare(0, head.size(), head), 0) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_TRUE(!r.err.empty() && r.err.back() == '\n') << r.err;
  EXPECT_EQ(r.out, "");
}

std::string ViaName(Via v) {
  return v == Via::kInstalled ? "installed" : v == Via::kOption ? "option" : "environment";
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenPlugin,
                         ::testing::Combine(::testing::ValuesIn(kBroken),
                                            ::testing::Values(Via::kInstalled, Via::kOption,
                                                              Via::kEnvironment)),
                         [](const ::testing::TestParamInfo<std::tuple<BrokenCase, Via>>& info) {
                           std::string n;
                           for (const char* p = std::get<0>(info.param).what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n + "_" + ViaName(std::get<1>(info.param));
                         });

// A name without a slash is the file of that name in the current folder, as every file name on
// the command line is: never a library of that name the dynamic loader finds on
// LD_LIBRARY_PATH, here another plugin that registers other functions.
struct BareNameCase {
  const char* what;
  Via via;
  bool onLibraryPath;  // another libtinct.so on LD_LIBRARY_PATH
};

const BareNameCase kBareNames[] = {
    {"option", Via::kOption, false},
    {"option with another on the library path", Via::kOption, true},
    {"environment", Via::kEnvironment, false},
    {"environment with another on the library path", Via::kEnvironment, true},
};

class BareName : public ::testing::TestWithParam<BareNameCase> {};

TEST_P(BareName, IsTheFileInTheCurrentFolder) {
  const BareNameCase& c = GetParam();
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "here").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "other").c_str(), 0755), 0);
  WriteFile(dir / "here/libtinct.so", ReadFile(TINCT_PLUGIN_FILE));
  WriteFile(dir / "other/libtinct.so", ReadFile(RESHAPE_PLUGIN_FILE));
  BoundedOptions options;
  options.workDir = dir / "here";
  options.unset = {"TINCT_PLUGIN"};
  options.env = {{"LD_DEBUG", "files"}};
  if (c.onLibraryPath) options.env.emplace_back("LD_LIBRARY_PATH", dir / "other");
  std::vector<std::string> args{"--list"};
  if (c.via == Via::kOption)
    args.insert(args.begin(), {"--plugin", "libtinct.so"});
  else
    options.env.emplace_back("TINCT_PLUGIN", "libtinct.so");
  const BoundedResult r = RunBounded(TINCT_EXE, args, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Tinctora("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Reshape("), std::string::npos) << r.out;
  EXPECT_EQ(LoadedPlugins(r.err, dir / "here"),
            std::set<std::string>{RealPath(dir / "here/libtinct.so")});
}

INSTANTIATE_TEST_SUITE_P(Cases, BareName, ::testing::ValuesIn(kBareNames),
                         [](const ::testing::TestParamInfo<BareNameCase>& info) {
                           std::string n;
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// An empty TINCT_PLUGIN is taken as unset: the plugin beside tinct.
TEST(PluginLookup, EmptyEnvironmentIsTheDefault) {
  BoundedOptions options;
  options.env = {{"TINCT_PLUGIN", ""}, {"LD_DEBUG", "files"}};
  const BoundedResult r = RunBounded(TINCT_EXE, {"--list"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LoadedPlugins(r.err), std::set<std::string>{RealPath(TINCT_PLUGIN_FILE)});
}

// The build tree goes on holding a good plugin, which an older tinct fell back on.
TEST(PluginLookup, InstalledTinctWithoutItsPluginLoadsNoOther) {
  TempDir dir;
  const std::string plugin = Install(dir / "prefix");
  ASSERT_EQ(unlink(plugin.c_str()), 0);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=32x24", "-frames:v", "1", dir / "in.png"});
  const std::vector<std::string> before = dir.Entries();
  BoundedOptions options;
  options.unset = {"TINCT_PLUGIN"};
  options.env = {{"LD_DEBUG", "files"}};  // the dynamic loader names every library it opens
  const BoundedResult r = RunBounded(InstalledTinct(dir / "prefix"),
                                     {"-q", dir / "in.png", dir / "out.png", "Tinctora"}, options);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(
      r.err.find("tinct: cannot load the plugin \"" + plugin + "\": No such file or directory\n"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(LoadedPlugins(r.err), std::set<std::string>{});
  EXPECT_EQ(dir.Entries(), before);
}

// The same rule in the build tree: its tinct finds the plugin built beside it, and an installed
// tinct reached through a link (on the PATH, say) finds the plugin of the tinct it points to.
TEST(PluginLookup, EachTinctFindsThePluginBesideItsRealPath) {
  BoundedOptions options;
  options.unset = {"TINCT_PLUGIN"};
  options.env = {{"LD_DEBUG", "files"}};
  BoundedResult r = RunBounded(TINCT_EXE, {"--list"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Tinctora("), std::string::npos) << r.out;
  EXPECT_EQ(LoadedPlugins(r.err), std::set<std::string>{RealPath(TINCT_PLUGIN_FILE)});

  TempDir dir;
  const std::string plugin = Install(dir / "prefix");
  ASSERT_EQ(mkdir((dir / "path").c_str(), 0755), 0);
  ASSERT_EQ(symlink(InstalledTinct(dir / "prefix").c_str(), (dir / "path/tinct").c_str()), 0);
  r = RunBounded(dir / "path/tinct", {"--list"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(LoadedPlugins(r.err), std::set<std::string>{plugin});
}

}  // namespace
}  // namespace tinct::clitest
