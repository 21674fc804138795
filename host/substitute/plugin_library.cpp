#include "host/substitute/plugin_library.h"

#include "host/substitute/host_errors.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>
#endif

namespace tinct::host {

#ifdef _WIN32

PluginLibrary::PluginLibrary(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) {
    throw LoadError("cannot load plugin \"" + path + "\" (Windows error " +
                    std::to_string(GetLastError()) + ")");
  }
  FARPROC proc = GetProcAddress(module, kEntryPointName);
  if (!proc) {
    // The destructor does not run for an object whose constructor throws, so the module is
    // released here.
    FreeLibrary(module);
    throw LoadError("\"" + path + "\" is not a plugin: no entry point " + kEntryPointName);
  }
  handle = module;
  entry = reinterpret_cast<PluginInit2>(reinterpret_cast<void*>(proc));
}

PluginLibrary::~PluginLibrary() { FreeLibrary(static_cast<HMODULE>(handle)); }

#else

namespace {

// The ELF machine this process runs as; 0 where it is not known here (then any is tried).
constexpr uint16_t kOwnMachine =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__i386__)
    EM_386;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#elif defined(__powerpc64__)
    EM_PPC64;
#elif defined(__s390x__)
    EM_S390;
#else
    0;
#endif
constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnData =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads `size` bytes at `offset`; false when the file has fewer.
bool ReadAt(int fd, void* out, size_t size, uint64_t offset) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = pread(fd, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// True when [offset, offset + size) lies within a file of `fileSize` bytes.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

// dlopen maps a library's segments as its headers describe them: a segment that reaches past
// the end of a truncated file is mapped all the same, and touching it (relocations, the
// constructors) kills the process with SIGBUS. Nor is a folder, a FIFO (open would wait) or
// another system's library worth handing over. So the file is looked at first; the reason it
// is not a loadable library for this process, or empty when it may be one.
std::string NotLoadable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    const int err = errno;
    struct stat link;
    if (err == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      return "it is a link to nothing";
    if (err == ELOOP) return "it is a loop of links";
    return std::strerror(err);
  }
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // Non-blocking: should it have become a FIFO since, the open must not wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size == 0) return "it is empty";

  unsigned char ident[EI_NIDENT] = {};
  if (!ReadAt(fd, ident, size < EI_NIDENT ? size : EI_NIDENT, 0) ||
      std::memcmp(ident, ELFMAG, SELFMAG) != 0)
    return "it is not an ELF library";
  if (size < EI_NIDENT) return "it is truncated: it ends inside its ELF header";
  if (ident[EI_CLASS] != kOwnClass) {
    const char* bits = ident[EI_CLASS] == ELFCLASS32   ? "a 32-bit"
                       : ident[EI_CLASS] == ELFCLASS64 ? "a 64-bit"
                                                       : "an unknown kind of";
    return std::string("it is ") + bits + " library; this program loads " +
           (kOwnClass == ELFCLASS64 ? "64" : "32") + "-bit ones";
  }
  if (ident[EI_DATA] != kOwnData) return "it is a library of the other byte order";
  ElfW(Ehdr) eh;
  if (!ReadAt(fd, &eh, sizeof eh, 0)) return "it is truncated: it ends inside its ELF header";
  if (kOwnMachine != 0 && eh.e_machine != kOwnMachine)
    return "it is a library for another processor (ELF machine " + std::to_string(eh.e_machine) +
           ")";
  if (eh.e_type != ET_DYN)
    return "it is not a shared library (ELF type " + std::to_string(eh.e_type) + ")";
  if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(ElfW(Phdr)))
    return "it has no program headers a loader can read";
  const auto truncated = [&](uint64_t end) {
    return "it is truncated: its headers need " + std::to_string(end) + " bytes, the file has " +
           std::to_string(size);
  };
  const uint64_t phBytes = uint64_t{eh.e_phnum} * sizeof(ElfW(Phdr));
  if (!Inside(eh.e_phoff, phBytes, size)) return truncated(eh.e_phoff + phBytes);
  std::vector<ElfW(Phdr)> ph(eh.e_phnum);
  if (!ReadAt(fd, ph.data(), phBytes, eh.e_phoff)) return truncated(eh.e_phoff + phBytes);
  for (const ElfW(Phdr) & p : ph)
    if (p.p_filesz > 0 && !Inside(p.p_offset, p.p_filesz, size))
      return truncated(p.p_offset + p.p_filesz);
  // The linker puts the section headers last: a file cut anywhere loses them.
  if (eh.e_shoff != 0) {
    const uint64_t shBytes = uint64_t{eh.e_shnum} * eh.e_shentsize;
    if (!Inside(eh.e_shoff, shBytes, size)) return truncated(eh.e_shoff + shBytes);
  }
  return "";
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
  if (const std::string why = NotLoadable(path); !why.empty())
    throw LoadError("cannot load plugin \"" + path + "\": " + why);
  // A name without a slash is the file of that name here, the one just looked at: dlopen
  // would search the library path for it instead (LD_LIBRARY_PATH, the system's folders) and
  // load whatever library of that name it found there.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_LOCAL: a plugin's symbols never satisfy another plugin's references.
  handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    throw LoadError("cannot load plugin \"" + path + "\": " + (why ? why : "unknown error"));
  }
  void* symbol = dlsym(handle, kEntryPointName);
  if (!symbol) {
    dlclose(handle);
    throw LoadError("\"" + path + "\" is not a plugin: no entry point " + kEntryPointName);
  }
  entry = reinterpret_cast<PluginInit2>(symbol);
}

PluginLibrary::~PluginLibrary() { dlclose(handle); }

#endif

}  // namespace tinct::host
