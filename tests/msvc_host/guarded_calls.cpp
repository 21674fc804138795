/*
 * Reports check results and crashes for a host that runs a plugin in named steps. Guarded names a
 * step, TakeException copies a raised exception into g_taken, and Caught then either hands a
 * script error back to the host or aborts with the step, address and context. The case, step,
 * counters and module images are unlocked globals, so one thread at a time may use them.
 */
#include "guarded_calls.h"

namespace msvc_host {
namespace {

const char* g_case = "?";
int g_failures = 0;
int g_checks = 0;
const char* g_step = "starting";
char g_scriptError[1024];

// Copied because the exception record is gone once the stack has been unwound and Caught runs.
struct Taken {
  unsigned long code;
  void* address;
  unsigned long parameterCount;
  unsigned long parameters[2];
};
Taken g_taken;

struct Section {
  char name[9];
  unsigned start, size;  // relative to the image base
};
struct Image {
  const char* name;
  unsigned base, size;
  int sectionCount;
  Section sections[16];
};
Image g_plugin;
Image g_host;
const char* (*g_context)() = nullptr;

void VPrintLine(const char* fmt, va_list args) {
  char line[1200];
  _vsnprintf(line, sizeof line, fmt, args);
  line[sizeof line - 1] = 0;
  printf("%s: %s\n", g_case, line);
}

[[noreturn]] void EndProcess() {
  // TerminateProcess does not flush C streams, so without this the report just printed could be
  // lost.
  fflush(nullptr);
  // Not ExitProcess: a broken plugin's detach code must not get to run and muddle the status.
  TerminateProcess(GetCurrentProcess(), 2);
  for (;;) {
  }
}

unsigned Read32(const BYTE* p) {
  unsigned v;
  memcpy(&v, p, 4);
  return v;
}

// Extent and sections of a loaded module, from its PE headers.
Image ImageOf(const char* name, void* module) {
  const BYTE* base = static_cast<const BYTE*>(module);
  // The dword at 0x3C is the offset of the PE signature. The optional header starts 24 bytes after
  // it: 4 of signature and 20 of file header.
  const BYTE* pe = base + Read32(base + 0x3C);
  Image image;
  memset(&image, 0, sizeof image);
  image.name = name;
  image.base = reinterpret_cast<unsigned>(base);
  image.size = Read32(pe + 24 + 56);  // SizeOfImage
  const int count = pe[6] | pe[7] << 8;
  const BYTE* table = pe + 24 + (pe[20] | pe[21] << 8);
  for (int i = 0; i < count && i < 16; ++i) {
    Section& section = image.sections[image.sectionCount++];
    // A name of eight characters has no terminator; the ninth byte, zeroed by memset, supplies it.
    memcpy(section.name, table + 40 * i, 8);
    section.size = Read32(table + 40 * i + 8);
    section.start = Read32(table + 40 * i + 12);
  }
  return image;
}

Text Where(unsigned address) {
  const Image* images[] = {&g_plugin, &g_host};
  for (const Image* image : images) {
    // Unsigned subtraction tests both ends at once: with base 0x10000000 and size 0x5000,
    // 0x10001234 gives 0x1234 and matches, while an address below the base wraps to a huge value
    // and fails.
    if (!image->base || address - image->base >= image->size) continue;
    const unsigned rva = address - image->base;
    const char* section = "headers";
    for (int i = 0; i < image->sectionCount; ++i)
      if (rva - image->sections[i].start < image->sections[i].size)
        section = image->sections[i].name;
    return Text("%s+0x%x, in %s", image->name, rva, section);
  }
  return Text("outside the DLL and the host");
}

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

}  // namespace

void BeginCase(const char* name) { g_case = name; }

void SetCrashContext(const char* (*describe)()) { g_context = describe; }

void Fail(const char* fmt, ...) {
  ++g_checks;
  ++g_failures;
  va_list args;
  va_start(args, fmt);
  VPrintLine(fmt, args);
  va_end(args);
}

bool Check(bool ok, const char* fmt, ...) {
  ++g_checks;
  if (ok) return true;
  ++g_failures;
  va_list args;
  va_start(args, fmt);
  VPrintLine(fmt, args);
  va_end(args);
  return false;
}

int Failures() { return g_failures; }
int Checks() { return g_checks; }

void Abort(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  VPrintLine(fmt, args);
  va_end(args);
  EndProcess();
}

Text::Text(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  _vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  text[sizeof text - 1] = 0;
}

Plugin LoadPluginOrAbort(const char* path) {
  g_host = ImageOf("msvc_host.exe", GetModuleHandleA(nullptr));
  void* module = LoadLibraryA(path);
  if (!module) Abort("cannot load %s (error %lu)", path, GetLastError());
  // The image name points into path, so path must stay valid as long as a crash may be reported.
  g_plugin = ImageOf(BaseName(path), module);
  void* init = GetProcAddress(module, "_AvisynthPluginInit2@4");
  if (!init) Abort("%s exports no _AvisynthPluginInit2@4", path);
  return Plugin{path, module, reinterpret_cast<PluginInit>(init)};
}

const char* CurrentStep() { return g_step; }

void RaiseScriptError(const char* message) {
  unsigned n = strlen(message);
  if (n >= sizeof g_scriptError) n = sizeof g_scriptError - 1;
  // Copied before raising, because message may lie in a frame that the exception discards, as
  // ThrowError's buffer does.
  memcpy(g_scriptError, message, n);
  g_scriptError[n] = 0;
  RaiseException(kScriptErrorCode, kExceptionNoncontinuable, 0, nullptr);
  Abort("RaiseException returned");
}

const char* LastScriptError() { return g_scriptError; }

int TakeException(ExceptionPointers* info) {
  const ExceptionRecord* r = info->record;
  g_taken.code = r->code;
  g_taken.address = r->address;
  g_taken.parameterCount = r->parameterCount;
  g_taken.parameters[0] = r->parameterCount > 0 ? r->parameters[0] : 0;
  g_taken.parameters[1] = r->parameterCount > 1 ? r->parameters[1] : 0;
  return kExceptionExecuteHandler;
}

Outcome Caught(const char* outerStep) {
  if (g_taken.code == kScriptErrorCode) {
    // Guarded skips its own LeaveStep on this path, so the outer step is put back here. A crash
    // leaves g_step alone, so the report names the step that failed.
    LeaveStep(outerStep);
    return Outcome::kScriptError;
  }
  const unsigned address = reinterpret_cast<unsigned>(g_taken.address);
  const Text context(g_context ? "; %s" : "%s", g_context ? g_context() : "");
  // For an access violation the first parameter is the kind of access and the second the data
  // address: 0 and 0x10 print as reading 0x00000010.
  if (g_taken.code == kAccessViolation && g_taken.parameterCount >= 2) {
    Abort("crash while %s: access violation %s 0x%08lx at 0x%08x (%s)%s", g_step,
          g_taken.parameters[0] == 0   ? "reading"
          : g_taken.parameters[0] == 1 ? "writing"
                                       : "executing",
          g_taken.parameters[1], address, static_cast<const char*>(Where(address)),
          static_cast<const char*>(context));
  }
  Abort("crash while %s: exception 0x%08lx at 0x%08x (%s)%s", g_step, g_taken.code, address,
        static_cast<const char*>(Where(address)), static_cast<const char*>(context));
}

// Steps nest through the callers' locals, which hold the returned pointer until LeaveStep. Only
// the pointer is stored, so the text must outlive the step.
const char* EnterStep(const char* step) {
  const char* outer = g_step;
  g_step = step;
  return outer;
}

void LeaveStep(const char* outerStep) { g_step = outerStep; }

}  // namespace msvc_host
