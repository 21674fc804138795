/*
 * Drives the plugin as a host would and turns what goes wrong into failed checks or an abort.
 * StartSession loads it and runs its entry point, which has to register the functions before a
 * Created can look one up and call it. Created and GetFrameOf let the plugin build its results in
 * raw storage, so each tracks by hand whether an object exists there and destroys it once. The
 * remaining helpers describe calls and compare frames.
 */
#include "host_session.h"

#include "host_frames.h"
#include "source_bytes_and_hash.h"

namespace msvc_host {

namespace {

HostEnvironment* g_env = nullptr;

const char* EnvironmentCalls() {
  static char text[320];
  _snprintf(text, sizeof text, "environment slots called last: %s", g_env->SlotsCalled());
  // _snprintf writes no terminator when the text fills the buffer.
  text[sizeof text - 1] = 0;
  return text;
}

}  // namespace

Session StartSession(const char* dllPath) {
  Session s;
  s.plugin = LoadPluginOrAbort(dllPath);
  s.env = g_env = new HostEnvironment;  // never deleted: see its destructor
  // EnvironmentCalls reads through g_env, so that is set first; both precede the entry point so
  // that its calls are covered.
  SetCrashContext(EnvironmentCalls);
  s.initResult = nullptr;
  if (Guarded("calling the entry point", [&] { s.initResult = s.plugin.init(s.env); }) ==
      Outcome::kScriptError)
    Abort("the entry point raised a script error: %s", LastScriptError());
  return s;
}

CallArgs::CallArgs(const char* fn, IClip* clip, const NumberArg numbers[4], const char* brightness)
    : function(fn), count(strcmp(fn, "Tinctora") == 0 ? 6 : 5) {
  // Value 0 is the clip, 1 to 4 the numbers and 5 the brightness, which is dropped for a function
  // with five arguments. An omitted number leaves its value as default-constructed.
  values[0] = AVSValue(clip);
  for (int i = 0; i < 4; ++i) {
    if (numbers[i].kind == kFloat) values[1 + i] = AVSValue(numbers[i].value);
    if (numbers[i].kind == kInt) values[1 + i] = AVSValue(static_cast<int>(numbers[i].value));
  }
  if (count == 6 && brightness) values[5] = AVSValue(brightness);
}

Created::Created(Session& session, const CallArgs& args) : function(args.function) {
  const Registration* r = session.env->Find(function);
  if (!r)
    Abort("%s is not registered (environment slots called: %s)", function,
          session.env->SlotsCalled());
  outcome = Guarded(Text("calling %s's callback", function), [&] {
    new (result.raw)
        AVSValue(r->apply(AVSValue(args.values, args.count), r->userData, session.env));
  });
  // Without a normal return there is no finished object in result, and its destructor must not
  // run.
  held = outcome == Outcome::kReturned;
}

IClip* Created::Filter() {
  if (!held) return nullptr;
  const AVSValue& v = *result.get();
  // Filter can be called repeatedly; the flag makes a bad value fail the case once.
  if (!checked) {
    checked = true;
    // A callee that writes just the low byte of the type leaves 0xCC above it and is reported as
    // 0xcc63; the cast keeps the sign from spreading into the printed number.
    if (v.type != 'c')
      Fail("%s's callback returned a value of type 0x%04x, not a clip ('c')", function,
           static_cast<unsigned short>(v.type));
    else if (!v.clip)
      Fail("%s's callback returned a null clip", function);
  }
  return v.type == 'c' ? v.clip : nullptr;
}

IClip* Created::FilterOf(const char* call) {
  if (!Check(outcome == Outcome::kReturned, "%s raised a script error: %s", call,
             LastScriptError()))
    return nullptr;
  return Filter();
}

void Created::Release() {
  if (!held) return;
  // Cleared before the destructor runs, so a later Release, such as the one in ~Created, does not
  // destroy the value twice even if this step fails.
  held = false;
  RunStep(Text("releasing the %s filter", function), [&] { result.get()->~AVSValue(); });
}

PVideoFrame GetFrameOf(Session& session, IClip* clip, int n, const char* clipName) {
  InPlace<PVideoFrame> returned;
  const Text step("GetFrame %d of %s", n, clipName);
  if (!RunStep(step, [&] { new (returned.raw) PVideoFrame(clip->GetFrame(n, session.env)); }))
    return PVideoFrame();
  VideoFrame* frame = returned.get()->get();
  if (!frame) {
    Fail("%s returned a null frame", static_cast<const char*>(step));
    return PVideoFrame();
  }
  // Before the host touches its counts: a pointer of anyone else's would wreck the host.
  if (!IsHostFrame(frame))
    Abort("%s returned %p, not a frame of the host's", static_cast<const char*>(step),
          static_cast<void*>(frame));
  // InPlace does not destroy what it holds, so the returned handle's count is given back by hand,
  // after the copy has taken its own.
  PVideoFrame kept = *returned.get();
  returned.get()->~PVideoFrame();
  return kept;
}

Text CallText(const char* function, const NumberArg numbers[4], const char* brightness) {
  Text parts[5] = {Text(""), Text(""), Text(""), Text(""), Text("")};
  // Stays empty until a number has been printed, so an omitted hue leaves no stray comma in front
  // of sat.
  const char* comma = "";
  for (int i = 0; i < 4; ++i) {
    if (numbers[i].kind == kInt)
      parts[i] = Text("%s%s=%d", comma, kNumberNames[i], static_cast<int>(numbers[i].value));
    else if (numbers[i].kind == kFloat)
      parts[i] = Text("%s%s=%#g", comma, kNumberNames[i], static_cast<double>(numbers[i].value));
    if (numbers[i].kind != kOmitted) comma = ", ";
  }
  if (brightness) parts[4] = Text("%sbrightness=\"%s\"", comma, brightness);
  return Text("%s(%s%s%s%s%s)", function, static_cast<const char*>(parts[0]),
              static_cast<const char*>(parts[1]), static_cast<const char*>(parts[2]),
              static_cast<const char*>(parts[3]), static_cast<const char*>(parts[4]));
}

PClip NewSource(const SourceOptions& options) { return PClip(new SourceClip(options)); }

// Each frame steps by its own pitch, so differently padded frames can match. Unequal row sizes or
// heights give false before a byte is read.
bool SameRows(const PVideoFrame& a, const PVideoFrame& b) {
  if (a->GetRowSize() != b->GetRowSize() || a->GetHeight() != b->GetHeight()) return false;
  for (int y = 0; y < a->GetHeight(); ++y)
    if (memcmp(a->GetReadPtr() + y * a->GetPitch(), b->GetReadPtr() + y * b->GetPitch(),
               static_cast<unsigned>(a->GetRowSize())) != 0)
      return false;
  return true;
}

unsigned RowsHash(const PVideoFrame& frame) {
  return HashRows(frame->GetReadPtr(), frame->GetPitch(), frame->GetRowSize(), frame->GetHeight());
}

}  // namespace msvc_host
