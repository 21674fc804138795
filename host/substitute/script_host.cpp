/*
 * Runs plugins against a table of environment slots backed by one Impl. LoadPlugin calls a
 * plugin's entry point, which registers functions through AddFunctionSlot; Invoke looks the latest
 * one up, binds the arguments and calls it. Both go through CallPlugin, which turns ThrowError
 * into a ScriptError either by exception or by longjmp. A single non-recursive mutex guards
 * registrations, their errors and saved strings, so it is released before plugin code runs, since
 * that code calls back into slots that take it. Libraries are unloaded last, because registrations
 * hold pointers into them.
 */
#include "host/substitute/script_host.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "host/interface/ascii_case.h"
#include "host/substitute/bind_arguments.h"
#include "host/substitute/frames.h"
#include "host/substitute/plugin_library.h"

namespace tinct::host {
namespace {

// The callback and userData belong to the plugin, so an entry must not be called once its library
// is unloaded.
struct Registration {
  FunctionInfo info;
  ApplyFunc apply;
  void* userData;
};

// Where ThrowError goes back to while a call into a plugin is running on this thread.
struct JumpContext {
  std::jmp_buf jump;
  const IScriptEnvironment* env;
  std::string message;
  // The context that was current before this call; nested plugin calls on one thread form a chain,
  // and CallPlugin puts the outer one back when the inner ends.
  JumpContext* outer;
};
thread_local JumpContext* currentJump = nullptr;

// Runs call(data) so that a ThrowError inside it lands back here, every frame in between
// discarded. This frame owns nothing, so skipping it loses nothing.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool RunDiscardingFrames(void (*call)(void*), void* data, JumpContext* ctx) {
  // setjmp returns 0 when first called and 1 when ThrowErrorSlot jumps back. The jump is valid
  // only while this function is still active, which holds for as long as call(data) runs.
  if (setjmp(ctx->jump) != 0) return false;
  call(data);
  return true;
}

// Slots of the environment this host does not offer: a plugin that calls one stops here, loudly.
[[noreturn]] void NotProvided(int slot, const char* name) {
  std::fprintf(
      stderr,
      "substitute host: the plugin called environment slot %d (%s), which it does not provide\n",
      slot, name);
  std::fflush(stderr);
  std::abort();
}

// These stubs fill the table positions that have no implementation. Each has its slot's signature,
// and since NotProvided aborts, none returns or writes a result.
void* AVSC_THISCALL NoDestructor(IScriptEnvironment*, unsigned) { NotProvided(0, "destructor"); }
char* AVSC_CC NoVSprintf(IScriptEnvironment*, const char*, void*) { NotProvided(4, "VSprintf"); }
AVSValue* AVSC_CC NoInvoke(IScriptEnvironment*, AVSValue*, const char*, AVSValueBits,
                           const char**) {
  NotProvided(8, "Invoke");
}
AVSValue* AVSC_CC NoGetVar(IScriptEnvironment*, AVSValue*, const char*) {
  NotProvided(9, "GetVar");
}
bool AVSC_CC NoSetVar(IScriptEnvironment*, const char*, const AVSValue*) {
  NotProvided(10, "SetVar");
}
bool AVSC_CC NoSetGlobalVar(IScriptEnvironment*, const char*, const AVSValue*) {
  NotProvided(11, "SetGlobalVar");
}
void AVSC_CC NoPushContext(IScriptEnvironment*, int) { NotProvided(12, "PushContext"); }
void AVSC_CC NoPopContext(IScriptEnvironment*) { NotProvided(13, "PopContext"); }

std::string Format(const char* fmt, va_list args) {
  // The first vsnprintf consumes its argument list, so measuring works on a copy and `args` stays
  // usable for the real pass.
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, sizing);
  va_end(sizing);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The length excludes the terminator: "%d" with 42 measures 2, and the second pass may write 3
  // bytes, the last being the string's own terminator. An empty result or a formatting error
  // yields an empty string.
  if (length > 0) std::vsnprintf(&text[0], static_cast<size_t>(length) + 1, fmt, args);
  return text;
}

}  // namespace

struct ScriptHost::Impl final : IScriptEnvironment {
  explicit Impl(ErrorUnwinding u) : unwinding(u) { vtable = &kThunks; }

  ~Impl() {
    // Registrations point into plugin code, and taking frames back can run release callbacks, so
    // both steps come before any library is unloaded.
    registrations.clear();
    RecycleFrames();
    while (!libraries.empty()) libraries.pop_back();  // last loaded goes first
  }

  static Impl* Self(IScriptEnvironment* env) { return static_cast<Impl*>(env); }

  static void AVSC_CDECL ThrowErrorSlot(IScriptEnvironment* env, const char* fmt, ...) {
    Impl* self = Self(env);
    va_list args;
    va_start(args, fmt);
    JumpContext* ctx = currentJump;
    // The jump is taken only inside a CallPlugin of this same host on this thread. Without such a
    // context, for instance when a frame is requested directly through a clip, there is nowhere to
    // jump to and the error leaves as an exception.
    if (ctx && ctx->env == self && self->unwinding == ErrorUnwinding::kDiscardFrames) {
      // Formatted into storage that outlives this frame: nothing here may need a destructor.
      ctx->message = Format(fmt, args);
      va_end(args);
      std::longjmp(ctx->jump, 1);
    }
    std::string text = Format(fmt, args);
    va_end(args);
    throw ScriptError(text);
  }

  static void AVSC_CC AddFunctionSlot(IScriptEnvironment* env, const char* name, const char* params,
                                      ApplyFunc apply, void* userData) {
    // Called from inside the plugin: report problems after it returns, never throw through it.
    Impl* self = Self(env);
    std::lock_guard<std::mutex> lock(self->mutex);
    Registration r{{name ? name : "", params ? params : "", {}}, apply, userData};
    std::string why;
    // Errors are collected rather than raised; LoadPlugin reads the list after the entry point
    // returns and rejects the whole plugin if it is not empty.
    if (r.info.name.empty() || !apply) {
      self->registrationErrors.push_back("a function without a name or callback");
    } else if (!ParseParameterString(r.info.params, &r.info.parameters, &why)) {
      self->registrationErrors.push_back(r.info.name + ": parameter string \"" + r.info.params +
                                         "\": " + why);
    } else {
      self->registrations.push_back(std::move(r));
    }
  }

  static char* AVSC_CC SaveStringSlot(IScriptEnvironment* env, const char* s, int length) {
    if (!s) return nullptr;
    // A negative length means the text is null-terminated; otherwise exactly `length` characters
    // are copied, so the source needs no terminator.
    return Self(env)->Save(length < 0 ? std::string(s)
                                      : std::string(s, static_cast<size_t>(length)));
  }

  static char* AVSC_CDECL SprintfSlot(IScriptEnvironment* env, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    return Self(env)->Save(std::move(text));
  }

  static bool AVSC_CC FunctionExistsSlot(IScriptEnvironment* env, const char* name) {
    Impl* self = Self(env);
    std::lock_guard<std::mutex> lock(self->mutex);
    return name && self->Latest(name);
  }

  static PVideoFrame* AVSC_CC NewVideoFrameSlot(IScriptEnvironment*, PVideoFrame* result,
                                                const VideoInfo* vi, int) {
    // The caller supplies raw storage for the result, so the handle is constructed in place rather
    // than assigned to.
    return new (result) PVideoFrame(NewFrame(*vi));
  }

  static bool AVSC_CC MakeWritableSlot(IScriptEnvironment*, PVideoFrame* pvf) {
    return MakeFrameWritable(pvf);
  }

  static AvsCount AVSC_CC GetCPUFlagsSlot(IScriptEnvironment*) {
    return 0;
  }  // no claims about the CPU

  // The latest registration of a name wins, as a later plugin overrides an earlier one. Under
  // `mutex`.
  const Registration* Latest(const std::string& name) const {
    for (auto it = registrations.rbegin(); it != registrations.rend(); ++it)
      if (EqualsIgnoringAsciiCase(it->info.name, name)) return &*it;
    return nullptr;
  }

  // The returned pointer stays valid until the host is destroyed, as entries are never removed.
  // Element 0 exists even for an empty string, where it is the terminator.
  char* Save(std::string text) {
    std::lock_guard<std::mutex> lock(mutex);
    savedStrings.push_back(std::move(text));
    return &savedStrings.back()[0];
  }

  // The order is the interface: plugins call by position, so entry 0 is the destructor, 5 is
  // ThrowError and 14 is NewVideoFrame. Moving an entry would send calls to the wrong function.
  static constexpr IScriptEnvironmentVtable kThunks = {
      NoDestructor,  GetCPUFlagsSlot, SaveStringSlot,    SprintfSlot,
      NoVSprintf,    ThrowErrorSlot,  AddFunctionSlot,   FunctionExistsSlot,
      NoInvoke,      NoGetVar,        NoSetVar,          NoSetGlobalVar,
      NoPushContext, NoPopContext,    NewVideoFrameSlot, MakeWritableSlot,
  };

  // Runs call(data) as a call into a plugin: ThrowError inside it ends it with a ScriptError.
  void CallPlugin(void (*call)(void*), void* data) {
    JumpContext ctx;
    ctx.env = this;
    ctx.outer = currentJump;
    // From here until the matching restore, a ThrowError on this thread finds `ctx`. It lives on
    // this stack frame, so the pointer must not outlast the call.
    currentJump = &ctx;
    if (unwinding == ErrorUnwinding::kException) {
      try {
        call(data);
      } catch (...) {
        currentJump = ctx.outer;
        throw;
      }
      currentJump = ctx.outer;
      return;
    }
    const bool finished = RunDiscardingFrames(call, data, &ctx);
    currentJump = ctx.outer;
    // ThrowErrorSlot stored the text in `ctx` before jumping. The exception starts here, on the
    // host's side, and so never crosses the plugin's frames.
    if (!finished) throw ScriptError(ctx.message);
  }

  const ErrorUnwinding unwinding;
  mutable std::mutex mutex;
  std::vector<Registration> registrations;
  std::vector<std::string> registrationErrors;
  std::deque<std::string> savedStrings;  // a deque: saved strings never move
  std::vector<std::unique_ptr<PluginLibrary>> libraries;
};

ScriptHost::ScriptHost(ErrorUnwinding unwinding) : impl(new Impl(unwinding)) {}

ScriptHost::~ScriptHost() = default;

IScriptEnvironment* ScriptHost::Environment() { return impl.get(); }

void ScriptHost::LoadPlugin(const std::string& path) {
  auto library = std::make_unique<PluginLibrary>(path);
  size_t before;
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // Remembers how many functions existed, so a failed load can be undone, and drops errors left
    // by an earlier plugin.
    before = impl->registrations.size();
    impl->registrationErrors.clear();
  }
  struct InitCall {
    PluginInit2 entry;
    IScriptEnvironment* env;
  } init{library->EntryPoint(), impl.get()};
  std::string failure;
  try {
    impl->CallPlugin(
        [](void* p) {
          auto* c = static_cast<InitCall*>(p);
          c->entry(c->env);
        },
        &init);
  } catch (const ScriptError& e) {
    failure = std::string("its entry point raised: ") + e.what();
  }
  std::lock_guard<std::mutex> lock(impl->mutex);
  // An error raised by the entry point takes precedence; otherwise the first registration problem
  // is the one reported.
  if (failure.empty() && !impl->registrationErrors.empty())
    failure = impl->registrationErrors.front();
  if (!failure.empty()) {
    // With 3 functions before and 2 added by the failing plugin, this cuts the list back to 3. It
    // has to happen before `library` goes out of scope and unloads the code those 2 point to.
    impl->registrations.resize(before);
    throw LoadError("plugin \"" + path + "\" failed to register: " + failure);
  }
  impl->libraries.push_back(std::move(library));
}

std::vector<FunctionInfo> ScriptHost::Functions() const {
  std::lock_guard<std::mutex> lock(impl->mutex);
  std::vector<FunctionInfo> out;
  for (const Registration& r : impl->registrations) out.push_back(r.info);
  return out;
}

bool ScriptHost::Find(const std::string& name, FunctionInfo* out) const {
  std::lock_guard<std::mutex> lock(impl->mutex);
  const Registration* r = impl->Latest(name);
  if (r) *out = r->info;
  return r != nullptr;
}

AVSValue ScriptHost::Invoke(const std::string& name, const std::vector<AVSValue>& positional,
                            const std::vector<NamedArg>& named) {
  Registration r;
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    const Registration* latest = impl->Latest(name);
    if (!latest) throw ScriptError("unknown function \"" + name + "\"");
    // A copy, because the vector may grow and move its elements once the lock is released, and the
    // callback may itself use slots that lock.
    r = *latest;
  }
  const std::vector<AVSValue> slots =
      BindArguments(r.info.name, r.info.parameters, positional, named);
  const AVSValue args(slots.data(), static_cast<int>(slots.size()));
  // The callee constructs the result in `slot` and destroys the argument it got by value; on a
  // script error neither happens.
  ResultSlot<AVSValue> slot;
  struct ApplyCall {
    ApplyFunc apply;
    const AVSValue* args;
    void* userData;
    IScriptEnvironment* env;
    AVSValue* result;
  } call{r.apply, &args, r.userData, impl.get(), slot.get()};
  impl->CallPlugin(
      [](void* p) {
        auto* c = static_cast<ApplyCall*>(p);
        c->apply(c->result, c->args->CopyBits(), c->userData, c->env);
      },
      &call);
  // Reached only when the callback returned normally, so the slot holds a constructed value. It is
  // copied out and then destroyed by hand; after a script error CallPlugin has thrown and neither
  // line runs.
  AVSValue result = *slot.get();
  slot.get()->~AVSValue();
  return result;
}

}  // namespace tinct::host
