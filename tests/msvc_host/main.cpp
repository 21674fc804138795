// msvc_host <plugin.dll> <case>: a host compiled in Microsoft's C++ ABI that loads the plugin
// and checks it speaks that binary interface. Exit status 0 when every check of the case holds.
#include "cases.h"
#include "host_frames.h"

namespace {

struct Case {
  const char* name;
  void (*run)(msvc_host::Session&);
};

const Case kCases[] = {
    {"registration", msvc_host::RegistrationCase},
    {"creation", msvc_host::CreationCase},
    {"errors", msvc_host::ErrorsCase},
    {"writable", msvc_host::WritableCase},
    {"colours", msvc_host::ColoursCase},
    {"frames", msvc_host::FramesCase},
    {"pass_through", msvc_host::PassThroughCase},
    {"lifetime", msvc_host::LifetimeCase},
    {"fps", msvc_host::TimingCase},  // a measurement for bench/host_fps.sh, not a CTest
};

// A crash on a thread the plugin started itself (its row pool) is outside every guarded call;
// wine would end the process with status 0 and its unflushed failures unprinted.
long __stdcall CrashOnAnotherThread(ExceptionPointers* e) {
  const msvc_host::Text text("crash outside the guarded calls: exception 0x%08lx at %p\n",
                             e->record->code, e->record->address);
  _write(2, text, strlen(text));
  TerminateProcess(GetCurrentProcess(), 3);
  return kExceptionExecuteHandler;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace msvc_host;
  const Case* chosen = nullptr;
  for (const Case& c : kCases)
    if (argc == 3 && strcmp(argv[2], c.name) == 0) chosen = &c;
  if (!chosen) {
    printf("usage: msvc_host <plugin.dll> <case>; cases:");
    for (const Case& c : kCases) printf(" %s", c.name);
    printf("\n");
    return 2;
  }
  SetUnhandledExceptionFilter(CrashOnAnotherThread);
  BeginCase(chosen->name);
  Session session = StartSession(argv[1]);
  chosen->run(session);

  // Whatever the case did, once it let go of everything the plugin must have too.
  ReportFramesStillCounted("at the end");
  Check(g_sources.destructorRuns == g_sources.made, "%d of %d source clips were never deleted",
        g_sources.made - g_sources.destructorRuns, g_sources.made);
  fflush(nullptr);
  if (Failures()) return 1;
  // On stderr: the frames case's stdout is compared line for line with the Linux program's.
  const Text summary("%s: all %d checks passed\n", chosen->name, Checks());
  _write(2, summary, strlen(summary));
  return 0;
}
