// `cmake --install` puts a working tinct under a prefix: the installed tinct finds the plugin
// installed with it, also after the prefix has been moved, and never the build tree's: no path
// of the build is in it. Its man page and bash completion know the options of tinct's table,
// the ones --help lists.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <set>
#include <sstream>

#include "cli/options.h"
#include "harness.h"
#include "shell.h"

namespace tinct::clitest {
namespace {

std::string Source(const std::string& name) {
  return std::string(TINCT_SOURCE_DIR) + "/cli/" + name;
}

std::string Text(const std::string& path) {
  const Bytes b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

std::string RealPath(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return "";
  std::string s = r;
  free(r);
  return s;
}

TEST(TinctInstall, InstalledTinctRunsFromAMovedPrefix) {
  TempDir dir;
  RunResult r = clitest::Run(
      CMAKE_EXE, {"--install", TINCT_BUILD_DIR, "--prefix", dir / "prefix", "--component", "cli"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string bin = std::string("/") + TINCT_INSTALL_BINDIR + "/tinct";
  const std::string plugin = std::string("/") + TINCT_INSTALL_LIBDIR + "/tinct/libtinct.so";
  const std::string man = std::string("/") + TINCT_INSTALL_MANDIR + "/man1/tinct.1";
  const std::string completion =
      std::string("/") + TINCT_INSTALL_DATADIR + "/bash-completion/completions/tinct";
  for (const std::string& f : {bin, plugin, man, completion})
    EXPECT_TRUE(Exists(dir / "prefix" + f)) << f;
  EXPECT_EQ(Text(dir / "prefix" + man), Text(Source("tinct.1")));
  EXPECT_EQ(Text(dir / "prefix" + completion), Text(Source("tinct.bash-completion")));

  // Moved: only a search relative to the executable can find the plugin now.
  ASSERT_EQ(clitest::Run("/bin/mv", {dir / "prefix", dir / "moved"}).status, 0);
  Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", dir / "in.png"});
  const char* script = "Tinctivo(hue=40, sat=1.5)";
  // LD_DEBUG=files has the dynamic loader name every library it opens.
  r = clitest::Run("/usr/bin/env", {"-u", "TINCT_PLUGIN", "LD_DEBUG=files", dir / "moved" + bin,
                                    "-q", dir / "in.png", dir / "installed.png", script});
  ASSERT_EQ(r.status, 0) << r.err;
  std::set<std::string> loaded;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("file=");
    const size_t end = line.find("libtinct.so", at);
    if (at != std::string::npos && end != std::string::npos)
      loaded.insert(RealPath(line.substr(at + 5, end + 11 - (at + 5))));
  }
  EXPECT_EQ(loaded, std::set<std::string>{RealPath(dir / "moved" + plugin)});

  ASSERT_EQ(Tinct({"-q", dir / "in.png", dir / "built.png", script}).status, 0);
  EXPECT_EQ(ReadFile(dir / "installed.png"), ReadFile(dir / "built.png"));
}

// What a program maps when it runs (the file ranges of its PT_LOAD segments), which is all of
// itself it can read: its strings, its RPATH or RUNPATH. (Debug information, which the asan
// build has, names the build folder as the place it was compiled in, but is never loaded.)
std::string LoadedImage(const Bytes& elf) {
  Elf64_Ehdr eh;
  if (elf.size() < sizeof eh) return "";
  std::memcpy(&eh, elf.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64)
    return "";
  std::string image;
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    const size_t at = eh.e_phoff + i * eh.e_phentsize;
    if (at + sizeof ph > elf.size()) return "";
    std::memcpy(&ph, elf.data() + at, sizeof ph);
    if (ph.p_type != PT_LOAD) continue;
    if (ph.p_offset > elf.size() || ph.p_filesz > elf.size() - ph.p_offset) return "";
    image.append(elf.begin() + static_cast<ptrdiff_t>(ph.p_offset),
                 elf.begin() + static_cast<ptrdiff_t>(ph.p_offset + ph.p_filesz));
  }
  return image;
}

// An installed tinct that held a path of the build (the build tree's plugin, an RPATH into it)
// could run what that tree builds next.
TEST(TinctInstall, InstalledTinctHoldsNoPathOfTheBuild) {
  TempDir dir;
  const RunResult r = clitest::Run(
      CMAKE_EXE, {"--install", TINCT_BUILD_DIR, "--prefix", dir / "prefix", "--component", "cli"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string image =
      LoadedImage(ReadFile(dir / "prefix/" + TINCT_INSTALL_BINDIR + "/tinct"));
  ASSERT_GT(image.size(), 4096u);
  for (const std::string& build : {std::string(TINCT_BUILD_DIR), RealPath(TINCT_BUILD_DIR)}) {
    ASSERT_FALSE(build.empty());
    EXPECT_EQ(image.find(build), std::string::npos) << build;
  }
}

// Options named in a text: "-x" and "--name" words, after troff's escapes are undone.
std::set<std::string> OptionsIn(std::string text) {
  for (const char* esc : {"\\fB", "\\fR", "\\fI", "\\fP"})
    for (size_t at; (at = text.find(esc)) != std::string::npos;) text.replace(at, 3, " ");
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::set<std::string> out;
  std::string word;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
      word += c;
      continue;
    }
    while (!word.empty() && word.back() == '.') word.pop_back();
    const bool letter =
        word.size() == 2 && word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
    const bool name = word.size() > 3 && word.compare(0, 2, "--") == 0 &&
                      std::islower(static_cast<unsigned char>(word[2]));
    if (letter || name) out.insert(word);
    word.clear();
  }
  return out;
}

// The options of tinct's table, each as "-x" (if it has a letter) and "--name".
std::set<std::string> TableOptions(bool withValueOnly = false) {
  std::set<std::string> out;
  for (const cli::OptionRow& r : cli::OptionTable()) {
    if (withValueOnly && !r.arg) continue;
    if (r.letter) out.insert(std::string("-") + r.letter);
    out.insert(std::string("--") + r.name);
  }
  return out;
}

TEST(TinctInstall, ManPageAndCompletionKnowTheOptionsOfHelp) {
  const RunResult help = Tinct({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::set<std::string> options = OptionsIn(help.out);
  // --help is made from the table; the man page and the completion are written by hand.
  EXPECT_EQ(options, TableOptions());
  const std::string man = Text(Source("tinct.1"));
  // Each option has its own entry: the line after each .TP in OPTIONS names it.
  std::set<std::string> entries;
  for (size_t at = man.find("\n.SH OPTIONS"), end = man.find("\n.SH ", at + 1);
       (at = man.find("\n.TP\n", at)) < end; at += 5)
    for (const std::string& o : OptionsIn(man.substr(at + 5, man.find('\n', at + 5) - at - 5)))
      entries.insert(o);
  EXPECT_EQ(entries, TableOptions());
  for (const char* o : {"-l", "--list", "-n", "--frames", "--raw-in", "--matrix", "--range",
                        "-V"})  // the list was found
    ASSERT_EQ(options.count(o), 1u) << o;
  EXPECT_EQ(OptionsIn(Text(Source("tinct.1"))), options);

  const std::string completion = Text(Source("tinct.bash-completion"));
  // The word list offered for "-...": the quoted -W argument after the "-*)" pattern.
  const size_t from = completion.find('"', completion.find("-*)")),
               to = completion.find('"', from + 1);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(OptionsIn(completion.substr(from + 1, to - from - 1)), options);
  // Options that take a value are the ones the completion completes a value for (or none).
  const size_t values = completion.find("case $prev in"),
               valuesEnd = completion.find("esac", values);
  ASSERT_NE(valuesEnd, std::string::npos);
  std::set<std::string> valued;
  std::istringstream lines(completion.substr(values, valuesEnd - values));
  for (std::string line; std::getline(lines, line);)
    // A pattern line: "    -t | --threads | ...)" and nothing but options before the ')'.
    if (const size_t close = line.find(')');
        close != std::string::npos &&
        std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(close), [](char c) {
          return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '|' || c == ' ';
        }))
      for (const std::string& o : OptionsIn(line.substr(0, close))) valued.insert(o);
  EXPECT_EQ(valued, TableOptions(true));

  // And the completion itself completes, values included.
  const struct {
    std::string words;
    std::string want;
  } cases[] = {{"tinct --ma", "--matrix"},
               {"tinct --matrix ''", "bt601 bt709 bt2020"},
               {"tinct --range p", "pc"},
               {"tinct --simd a", "auto avx2 avx512"},
               {"tinct in.mkv out.mkv Tinctes", "Tinctessa("}};
  for (const auto& c : cases) {
    const std::string cmd =
        "source " + test_support::ShellQuote(Source("tinct.bash-completion")) + "; COMP_WORDS=(" +
        c.words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _tinct; echo \"${COMPREPLY[*]}\"";
    const RunResult r = clitest::Run("/bin/bash", {"-c", cmd});
    EXPECT_EQ(r.out, c.want + "\n") << c.words << ": " << r.err;
  }
}

}  // namespace
}  // namespace tinct::clitest
