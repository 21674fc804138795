#include "cli/input_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avstring.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "cli/errors.h"
#include "cli/frame_pattern.h"

namespace tinct::cli {

namespace {

constexpr int kMaxDepth = 16;  // URLs and graphs nested deeper are refused
constexpr char kSchemeChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-.";
constexpr char kWhitespace[] = " \n\t\r";

struct AvFree {
  void operator()(char* p) const { av_free(p); }
};
using AvString = std::unique_ptr<char, AvFree>;

std::string Token(const char** text, const char* terminators) {
  AvString t(av_get_token(text, terminators));
  return t ? std::string(t.get()) : std::string();
}

// Protocols that read no local file: network ones, and data: (the bytes are in the URL).
bool Remote(const std::string& scheme) {
  static const char* const kRemote[] = {
      "ffrtmphttp", "ftp",   "gopher", "gophers", "http",  "httpproxy", "https",  "mmsh", "mmst",
      "rtmp",       "rtmps", "rtmpt",  "rtmpts",  "rtmpe", "rtmpte",    "rtp",    "sctp", "srtp",
      "tcp",        "tls",   "udp",    "udplite", "amqp",  "rist",      "srt",    "sftp", "zmq",
      "ipfs",       "ipns",  "data",   "rtsp",    "rtsps", "mms",       "librtmp"};
  for (const char* r : kRemote)
    if (scheme == r) return true;
  return false;
}

// The files of a concatf: list, one URL a line, for a list that is a regular local file.
std::vector<std::string> ListLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

bool IsUrl(const std::string& name) {
  if (name.find("://") != std::string::npos) return true;
  // FFmpeg's own choice: "file" for a name without a scheme, the protocol a scheme names, or
  // none for a scheme it does not have (which it refuses, and which is a file's name here).
  const char* protocol = avio_find_protocol_name(name.c_str());
  if (!protocol) return false;
  return std::strcmp(protocol, "file") != 0 || name.rfind("file:", 0) == 0;
}

std::string LocalFile(const std::string& name) {
  if (!IsUrl(name)) return name;
  return name.rfind("file:", 0) == 0 ? name.substr(5) : std::string();
}

InputFiles::InputFiles(const std::string& input) : input_(input == "-" ? "stdin" : input) {
  struct stat st;
  if (input == "-") {
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
      ids_.emplace_back(st.st_dev, st.st_ino);
    return;
  }
  if (input.rfind("lavfi:", 0) == 0) {
    AddGraph(input.substr(6), 0);
    return;
  }
  // As the input is opened (MediaInput): a URL, or a plain file name.
  if (IsUrl(input))
    AddUrl(input, 0, true);
  else
    AddFiles(input, 0);
}

void InputFiles::Add(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    std::lock_guard<std::mutex> lock(m_);
    ids_.emplace_back(st.st_dev, st.st_ino);
  }
}

void InputFiles::AddFiles(const std::string& path, int depth) {
  Add(path);
  if (std::optional<FramePattern> pattern = FramePattern::Parse(path)) {
    for (int64_t n : pattern->NumbersPresent()) Add(pattern->Path(n));
    return;
  }
  // FFmpeg's concat demuxer takes any file that starts so, and reads the files it lists,
  // named relative to the list. Only regular files are looked into: a pipe's bytes are the input's.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  std::ifstream f(path);
  std::string line;
  if (!std::getline(f, line) || line.rfind("ffconcat version 1.0", 0) != 0) return;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  while (std::getline(f, line)) {
    const char* p = line.c_str();
    p += std::strspn(p, kWhitespace);
    if (std::strncmp(p, "file", 4) != 0 || !std::strchr(kWhitespace, p[4]) || !p[4]) continue;
    p += 4;
    p += std::strspn(p, kWhitespace);
    const std::string name = Token(&p, kWhitespace);
    if (name.empty()) continue;
    const size_t schemeEnd = name.find_first_not_of(kSchemeChars);
    const bool url = schemeEnd != std::string::npos && schemeEnd > 0 && name[schemeEnd] == ':';
    AddUrl(url || name[0] == '/' ? name : folder + name, depth + 1, true);
  }
}

// Follows FFmpeg's choice of protocol: a name whose scheme characters are not followed by ':'
// is a file; nesting protocols are followed down to the files they open.
void InputFiles::AddUrl(const std::string& url, int depth, bool strict) {
  // Kept until something is to be written (--info writes nothing): then it is refused.
  const auto unknown = [&](const std::string& why) {
    if (strict && unknown_.empty())
      unknown_ = "cannot tell which files the input '" + input_ + "' reads (" + why +
                 "), so cannot make sure the output does not replace one; give the file's own path";
  };
  if (depth > kMaxDepth) return unknown("nested too deeply");
  const size_t schemeEnd = url.find_first_not_of(kSchemeChars);
  const bool subfile = url.rfind("subfile,", 0) == 0;
  if (!subfile && (schemeEnd == std::string::npos || schemeEnd == 0 || url[schemeEnd] != ':'))
    return AddFiles(url, depth);
  if (subfile) {
    // subfile,,start,N,end,M,,:URL
    const size_t colon = url.find(",:");
    if (colon == std::string::npos) return unknown("a subfile: URL without its file");
    return AddUrl(url.substr(colon + 2), depth + 1, strict);
  }
  const std::string scheme = url.substr(0, schemeEnd);
  const std::string rest = url.substr(schemeEnd + 1);
  const std::string outer = scheme.substr(0, scheme.find('+'));
  if (scheme == "file") return AddFiles(rest, depth);
  if (scheme == "async" || scheme == "cache" || scheme == "subfile")
    return AddUrl(rest, depth + 1, strict);
  if (outer == "crypto") {
    // crypto:URL, or crypto+URL with the inner scheme after the '+'
    return AddUrl(scheme.size() > outer.size() ? url.substr(outer.size() + 1) : rest, depth + 1,
                  strict);
  }
  if (scheme == "concat") {
    for (size_t start = 0;;) {
      const size_t bar = rest.find('|', start);
      AddUrl(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start),
             depth + 1, strict);
      if (bar == std::string::npos) return;
      start = bar + 1;
    }
  }
  if (scheme == "concatf") {
    // The list is read as well as the files it names (relative to it, or to the current folder).
    struct stat st;
    const size_t before = ids_.size();
    AddUrl(rest, depth + 1, strict);
    std::string list = rest.rfind("file:", 0) == 0 ? rest.substr(5) : rest;
    if (stat(list.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ids_.size() == before)
      return unknown("a concatf: list that is not a local file");
    const size_t slash = list.find_last_of('/');
    for (const std::string& line : ListLines(list)) {
      AddUrl(line, depth + 1, strict);
      if (slash != std::string::npos && line[0] != '/')
        AddUrl(list.substr(0, slash + 1) + line, depth + 1, false);
    }
    return;
  }
  if (scheme == "pipe") {
    // pipe: and pipe:N read a descriptor, which may be a file.
    const int fd = rest.empty() ? STDIN_FILENO : std::atoi(rest.c_str());
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      std::lock_guard<std::mutex> lock(m_);
      ids_.emplace_back(st.st_dev, st.st_ino);
    }
    return;
  }
  if (scheme == "unix") return Add(rest.rfind("//", 0) == 0 ? rest.substr(2) : rest);
  if (Remote(outer)) return;
  // hls: (a playlist naming segments), bluray: (a disc folder) and anything unknown.
  unknown("the " + scheme + ": protocol");
}

// A filter graph as libavfilter reads it: chains of filters split by ',' and ';', each
// [label]name=options[label], its options key=value or positional values split by ':'.
void InputFiles::AddGraph(const std::string& graph, int depth) {
  if (depth > kMaxDepth) {
    unknown_ = "cannot tell which files the input '" + input_ + "' reads (nested too deeply)";
    return;
  }
  const char* p = graph.c_str();
  p += std::strspn(p, kWhitespace);
  if (std::strncmp(p, "sws_flags=", 10) == 0) {
    p = std::strchr(p, ';');
    if (!p) return;
    ++p;
  }
  char chr;
  do {
    p += std::strspn(p, kWhitespace);
    while (*p == '[') {  // input labels
      ++p;
      Token(&p, "]");
      if (*p == ']') ++p;
      p += std::strspn(p, kWhitespace);
    }
    std::string name = Token(&p, "=,;[");
    std::string options;
    if (*p == '=') {
      ++p;
      options = Token(&p, "[],;");
    }
    name = name.substr(0, name.find('@'));
    const bool movie = name == "movie" || name == "amovie";
    std::string filename, format;
    bool first = true;
    for (const char* o = options.c_str(); *o;) {
      char* rawKey = nullptr;
      char* rawValue = nullptr;
      if (av_opt_get_key_value(&o, "=", ":", AV_OPT_FLAG_IMPLICIT_KEY, &rawKey, &rawValue) < 0)
        break;
      const AvString key(rawKey), value(rawValue);
      const std::string k = key ? key.get() : "", v = value ? value.get() : "";
      if (*o) ++o;
      if (movie && ((k.empty() && first) || k == "filename")) filename = v;
      if (movie && (k == "format_name" || k == "f")) format = v;
      first = false;
      // Options of other filters that name files (sendcmd=f=, drawtext=textfile=, lut3d=...)
      // are opened as plain paths.
      if (!v.empty()) Add(v);
    }
    if (movie && !filename.empty()) {
      if (format == "lavfi")
        AddGraph(filename, depth + 1);
      else
        AddUrl(filename, depth + 1, true);
    }
    while (*p == '[') {  // output labels
      ++p;
      Token(&p, "]");
      if (*p == ']') ++p;
      p += std::strspn(p, kWhitespace);
    }
    p += std::strspn(p, kWhitespace);
    chr = *p;
    if (chr) ++p;
  } while (chr == ',' || chr == ';');
}

void InputFiles::AddOpened(const std::string& url) {
  try {
    AddUrl(url, 0, false);
  } catch (...) {
    // Only files are of interest here; a URL that names none adds nothing.
  }
}

void InputFiles::AddOpenDescriptors() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    struct stat st;
    if (fd == own || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) continue;
    std::lock_guard<std::mutex> lock(m_);
    ids_.emplace_back(st.st_dev, st.st_ino);
  }
  closedir(d);
}

bool InputFiles::Holds(dev_t dev, ino_t ino) const {
  std::lock_guard<std::mutex> lock(m_);
  for (const auto& id : ids_)
    if (id.first == dev && id.second == ino) return true;
  return false;
}

bool InputFiles::Holds(const std::string& path) const {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && Holds(st.st_dev, st.st_ino);
}

bool InputFiles::HoldsDescriptor(int fd) const {
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  if (S_ISREG(st.st_mode) && !unknown_.empty()) throw RuntimeError(unknown_);
  return Holds(st.st_dev, st.st_ino);
}

void InputFiles::RefuseToOverwrite(const std::string& path) const {
  if (!unknown_.empty()) throw RuntimeError(unknown_);
  if (Holds(path)) Refuse(path);
}

void InputFiles::RefuseToOverwrite(const std::string& path, int dirFd,
                                   const std::string& name) const {
  if (!unknown_.empty()) throw RuntimeError(unknown_);
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, 0) == 0 && Holds(st.st_dev, st.st_ino)) Refuse(path);
}

void InputFiles::Refuse(const std::string& path) const {
  throw RuntimeError("refusing to overwrite the input '" + input_ + "'" +
                     (path == input_ ? std::string() : " ('" + path + "' is one of its files)"));
}

}  // namespace tinct::cli
