#include "host/substitute/script_host.h"

#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>

#include "host/substitute/parameter_string.h"
#include "host/substitute/plugin_library.h"

namespace tinct::host {
namespace {

struct Registration {
  std::string name;
  std::string params;
  std::vector<Parameter> parsed;
  ApplyFunc apply;
  void* userData;
};

// Where ThrowError goes back to while a call into a plugin is running on this thread.
struct JumpContext {
  std::jmp_buf jump;
  const IScriptEnvironment* env;
  std::string message;
  JumpContext* outer;
};
thread_local JumpContext* currentJump = nullptr;

// Runs call(data) so that a ThrowError inside it lands back here, every frame in between
// discarded. This frame owns nothing, so skipping it loses nothing.
#if defined(__GNUC__)
__attribute__((noinline))
#endif
bool RunDiscardingFrames(void (*call)(void*), void* data, JumpContext* ctx) {
  if (setjmp(ctx->jump) != 0) return false;
  call(data);
  return true;
}

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

struct ScriptHost::Impl final : IScriptEnvironment {
  explicit Impl(ErrorUnwinding u) : unwinding(u) {}

  ~Impl() override {
    registrations.clear();
    while (!libraries.empty()) libraries.pop_back();  // last loaded goes first
  }

  void AVSC_CDECL ThrowError(const char* fmt, ...) override {
    va_list args;
    va_start(args, fmt);
    va_list sizing;
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, sizing);
    va_end(sizing);
    JumpContext* ctx = currentJump;
    if (ctx && ctx->env == this && unwinding == ErrorUnwinding::kDiscardFrames) {
      // Format into storage that outlives this frame: nothing here may need a destructor.
      ctx->message.assign(length > 0 ? static_cast<size_t>(length) : 0, '\0');
      if (length > 0) std::vsnprintf(&ctx->message[0], static_cast<size_t>(length) + 1, fmt, args);
      va_end(args);
      std::longjmp(ctx->jump, 1);
    }
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(&text[0], static_cast<size_t>(length) + 1, fmt, args);
    va_end(args);
    throw ScriptError(text);
  }

  void AVSC_CC AddFunction(const char* name, const char* params, ApplyFunc apply,
                           void* userData) override {
    // Called from inside the plugin: report problems after it returns, never throw through it.
    std::lock_guard<std::mutex> lock(mutex);
    Registration r{name ? name : "", params ? params : "", {}, apply, userData};
    std::string why;
    if (r.name.empty() || !apply) {
      registrationErrors.push_back("a function without a name or callback");
    } else if (!ParseParameterString(r.params, &r.parsed, &why)) {
      registrationErrors.push_back(r.name + ": parameter string \"" + r.params + "\": " + why);
    } else {
      registrations.push_back(std::move(r));
    }
  }

  PVideoFrame AVSC_CC NewVideoFrame(const VideoInfo& vi) override { return NewFrame(vi); }

  bool AVSC_CC MakeWritable(PVideoFrame* pvf) override { return MakeFrameWritable(pvf); }

  const char* AVSC_CC SaveString(const char* s, int len) override {
    if (!s) return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    savedStrings.emplace_back(len < 0 ? std::string(s) : std::string(s, static_cast<size_t>(len)));
    return savedStrings.back().c_str();
  }

  // Runs call(data) as a call into a plugin: ThrowError inside it ends it with a ScriptError.
  void CallPlugin(void (*call)(void*), void* data) {
    JumpContext ctx;
    ctx.env = this;
    ctx.outer = currentJump;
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
    if (!finished) throw ScriptError(ctx.message);
  }

  const ErrorUnwinding unwinding;
  mutable std::mutex mutex;
  std::vector<Registration> registrations;
  std::vector<std::string> registrationErrors;
  std::deque<std::string> savedStrings;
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
    before = impl->registrations.size();
    impl->registrationErrors.clear();
  }
  struct InitCall {
    PluginInit2 entry;
    IScriptEnvironment* env;
  } init{library->EntryPoint(), impl.get()};
  std::string failure;
  try {
    impl->CallPlugin([](void* p) {
      auto* c = static_cast<InitCall*>(p);
      c->entry(c->env);
    }, &init);
  } catch (const ScriptError& e) {
    failure = std::string("its entry point raised: ") + e.what();
  }
  std::lock_guard<std::mutex> lock(impl->mutex);
  if (failure.empty() && !impl->registrationErrors.empty()) failure = impl->registrationErrors.front();
  if (!failure.empty()) {
    impl->registrations.resize(before);
    throw LoadError("plugin \"" + path + "\" failed to register: " + failure);
  }
  impl->libraries.push_back(std::move(library));
}

std::vector<FunctionInfo> ScriptHost::Functions() const {
  std::lock_guard<std::mutex> lock(impl->mutex);
  std::vector<FunctionInfo> out;
  for (const Registration& r : impl->registrations) out.push_back({r.name, r.params});
  return out;
}

AVSValue ScriptHost::Invoke(const std::string& name, const std::vector<AVSValue>& positional,
                            const std::vector<NamedArg>& named) {
  Registration r;
  {
    std::lock_guard<std::mutex> lock(impl->mutex);
    // The latest registration of a name wins, as a later plugin overrides an earlier one.
    auto& regs = impl->registrations;
    auto it = regs.rbegin();
    while (it != regs.rend() && !SameIgnoringAsciiCase(it->name, name)) ++it;
    if (it == regs.rend()) throw ScriptError("unknown function \"" + name + "\"");
    r = *it;
  }
  const std::vector<AVSValue> slots = BindArguments(r.name, r.parsed, positional, named);
  const AVSValue args(slots.data(), static_cast<int>(slots.size()));
  AVSValue result;
  struct ApplyCall {
    ApplyFunc apply;
    const AVSValue* args;
    void* userData;
    IScriptEnvironment* env;
    AVSValue* result;
  } call{r.apply, &args, r.userData, impl.get(), &result};
  impl->CallPlugin([](void* p) {
    auto* c = static_cast<ApplyCall*>(p);
    *c->result = c->apply(*c->args, c->userData, c->env);
  }, &call);
  return result;
}

}  // namespace tinct::host
