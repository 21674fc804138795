// Registration, creation through the callbacks, and script errors.
#include "cases.h"
#include "host_frames.h"

namespace msvc_host {
namespace {

// ErrorsCase expects this text from Tinctessa as well as from Tinctora; Tinctivo has a message of
// its own.
constexpr const char* kNeedsRgbTinctora = "Tinctora requires RGB input";
constexpr const char* kNeedsRgbTinctivo = "Tinctivo requires RGB input";
constexpr const char* kBadBrightness =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";

// The clip has two frames, matching the frames 0 and 1 that CreationCase compares.
SourceOptions Pattern(int pixelType, int width, int height, unsigned seed) {
  SourceOptions o;
  o.vi = MakeVideoInfo(width, height, pixelType, 2);
  o.seed = seed;
  return o;
}

// One side of a comparison of output bytes.
struct Call {
  const char* function;
  // Points to the caller's array of four, which has to outlive the Call.
  const NumberArg* numbers;  // hue, sat, bright, cont
  const char* brightness;
};

// Output of frame n of both calls on equal sources; false when either could not be had.
bool OutputsEqual(Session& s, const Call& a, const Call& b, int n, bool* equal) {
  const SourceOptions source = Pattern(CS_BGR32, 57, 5, 31);
  // The sources have equal options but are separate objects, so the inputs match and nothing one
  // filter does to its frames can reach the other's input.
  const PClip sourceA = NewSource(source), sourceB = NewSource(source);
  const Text nameA = CallText(a.function, a.numbers, a.brightness);
  const Text nameB = CallText(b.function, b.numbers, b.brightness);
  Created madeA(s, CallArgs(a.function, sourceA.get(), a.numbers, a.brightness));
  Created madeB(s, CallArgs(b.function, sourceB.get(), b.numbers, b.brightness));
  IClip* filterA = madeA.FilterOf(nameA);
  // The second filter is not asked for when the first is missing, so one failed pair does not go
  // on to a second lookup.
  IClip* filterB = filterA ? madeB.FilterOf(nameB) : nullptr;
  if (!filterA || !filterB) return false;
  const PVideoFrame frameA = GetFrameOf(s, filterA, n, nameA);
  const PVideoFrame frameB = GetFrameOf(s, filterB, n, nameB);
  // Returning here leaves *equal unset, so a caller may read it only after a true result.
  if (!frameA.get() || !frameB.get()) return false;
  *equal = SameRows(frameA, frameB);
  return true;
}

}  // namespace

void RegistrationCase(Session& s) {
  struct Expected {
    const char* name;
    const char* params;
  };
  const Expected expected[3] = {{"Tinctora", "c[hue]f[sat]f[bright]f[cont]f[brightness]s"},
                                {"Tinctessa", "c[hue]f[sat]f[bright]f[cont]f"},
                                {"Tinctivo", "c[hue]f[sat]f[bright]f[cont]f"}};
  const HostEnvironment& env = *s.env;
  Check(s.initResult == nullptr, "the entry point returned %p, not null",
        static_cast<const void*>(s.initResult));
  Check(env.registrationCount == 3,
        "%d AddFunction calls, expected 3 (environment slots called: %s)", env.registrationCount,
        env.SlotsCalled());
  for (int i = 0; i < 3 && i < env.registrationCount; ++i) {
    const Registration& r = env.registrations[i];
    Check(strcmp(r.name, expected[i].name) == 0,
          "AddFunction call %d registered \"%s\", expected \"%s\"", i + 1, r.name,
          expected[i].name);
    Check(strcmp(r.params, expected[i].params) == 0,
          "%s registered with parameters \"%s\", expected \"%s\"", r.name, r.params,
          expected[i].params);
    Check(r.apply != nullptr, "%s registered without a callback", r.name);
    // The function's own description comes back to its callback as the user data.
    Check(r.userData != nullptr, "%s registered without user data", r.name);
    for (int j = 0; j < i; ++j) {
      Check(r.userData != env.registrations[j].userData, "%s registered with %s's user data %p",
            r.name, env.registrations[j].name, r.userData);
    }
  }
}

void CreationCase(Session& s) {
  // A clip and nothing else: every other argument arrives void.
  for (const char* function : kFunctions) {
    const PClip source = NewSource(Pattern(CS_BGR24, 37, 9, 7));
    const CallArgs args(function, source.get(), kDefaults, nullptr);
    // Read while args already holds its counts. As args lives to the end of the iteration, any
    // rise after the call is due to the filter; with a temporary CallArgs the arguments' counts
    // would drop out and spoil the difference.
    const long countWithArgs = source->refcnt;
    Created made(s, args);
    IClip* filter = made.FilterOf(Text("%s with only a clip", function));
    if (!filter) continue;
    Check(filter->refcnt == 1, "%s's new filter has refcnt %ld, expected 1 (the returned value's)",
          function, filter->refcnt);
    Check(source->refcnt == countWithArgs + 1,
          "%s's new filter holds %ld counts of its source, expected 1", function,
          source->refcnt - countWithArgs);
  }

  // Arguments as the host passes them: left out (void), integers for floats, the keyword in any
  // letter case. Each pair gives the same bytes, or must not.
  const NumberArg omitted[4] = {kNo, kNo, kNo, kNo}, defaults[4] = {F(0), F(1), F(0), F(1)};
  const NumberArg ints1[4] = {I(120), I(2), I(10), I(1)}, floats1[4] = {F(120), F(2), F(10), F(1)};
  const NumberArg ints2[4] = {I(-40), I(0), I(25), I(2)}, floats2[4] = {F(-40), F(0), F(25), F(2)};
  const NumberArg ints3[4] = {I(200), I(3), I(-20), I(2)},
                  floats3[4] = {F(200), F(3), F(-20), F(2)};
  // Values away from the defaults, so that the choice of brightness model can show in the bytes.
  const NumberArg some[4] = {F(33.3f), F(1.4f), F(5), F(1.2f)};
  struct Pair {
    Call a, b;
    // The pairs marked false keep the others honest: ints1 against omitted shows that the numbers
    // have an effect, and Tinctora against Tinctessa shows that the two brightness models can be
    // told apart.
    bool same;
  };
  // With the keyword lightness Tinctora must match Tinctessa byte for byte; with value it must
  // match itself with the keyword left out.
  const Pair pairs[] = {
      {{"Tinctora", omitted, nullptr}, {"Tinctora", defaults, "value"}, true},
      {{"Tinctessa", omitted, nullptr}, {"Tinctessa", defaults, nullptr}, true},
      {{"Tinctivo", omitted, nullptr}, {"Tinctivo", defaults, nullptr}, true},
      {{"Tinctora", ints1, nullptr}, {"Tinctora", floats1, nullptr}, true},
      {{"Tinctessa", ints2, nullptr}, {"Tinctessa", floats2, nullptr}, true},
      {{"Tinctivo", ints3, nullptr}, {"Tinctivo", floats3, nullptr}, true},
      {{"Tinctora", ints1, nullptr}, {"Tinctora", omitted, nullptr}, false},
      {{"Tinctora", some, "VALUE"}, {"Tinctora", some, nullptr}, true},
      {{"Tinctora", some, "vAlUe"}, {"Tinctora", some, nullptr}, true},
      {{"Tinctora", some, "LIGHTNESS"}, {"Tinctessa", some, nullptr}, true},
      {{"Tinctora", some, "lightness"}, {"Tinctessa", some, nullptr}, true},
      {{"Tinctora", some, "LightNess"}, {"Tinctessa", some, nullptr}, true},
      {{"Tinctora", some, nullptr}, {"Tinctessa", some, nullptr}, false},
  };
  for (const Pair& p : pairs) {
    for (int n = 0; n < 2; ++n) {
      bool equal = false;
      // A pair whose output could not be had is dropped whole, since its second frame would fail
      // for the same reason.
      if (!OutputsEqual(s, p.a, p.b, n, &equal)) break;
      // Each frame is judged by itself, so a pair marked false has to differ in frame 0 and in
      // frame 1.
      Check(equal == p.same, "frame %d: %s and %s give %s bytes", n,
            static_cast<const char*>(CallText(p.a.function, p.a.numbers, p.a.brightness)),
            static_cast<const char*>(CallText(p.b.function, p.b.numbers, p.b.brightness)),
            equal ? "the same" : "different");
    }
  }
}

void ErrorsCase(Session& s) {
  struct Row {
    const char* function;
    int pixelType;
    NumberArg hue;
    const char* brightness;
    const char* message;
  };
  // The rejected word values begins with the accepted word value, so a comparison that looked only
  // at the beginning would let it through. The YUY2 row with a bad keyword has two faults and must
  // report the format.
  const Row rows[] = {
      {"Tinctora", CS_YUY2, kNo, nullptr, kNeedsRgbTinctora},
      {"Tinctessa", CS_YUY2, F(30), nullptr, kNeedsRgbTinctora},
      {"Tinctivo", CS_YUY2, kNo, nullptr, kNeedsRgbTinctivo},
      {"Tinctora", CS_YUY2, kNo, "bogus", kNeedsRgbTinctora},  // the format is checked first
      {"Tinctora", CS_BGR24, kNo, "", kBadBrightness},
      {"Tinctora", CS_BGR32, I(10), "bright", kBadBrightness},
      {"Tinctora", CS_BGR24, kNo, "values", kBadBrightness},
  };
  for (const Row& row : rows) {
    const NumberArg numbers[4] = {row.hue, kNo, kNo, kNo};
    const Text call = CallText(row.function, numbers, row.brightness);
    const char* format = row.pixelType == CS_YUY2    ? "YUY2"
                         : row.pixelType == CS_BGR24 ? "RGB24"
                                                     : "RGB32";
    const PClip source = NewSource(Pattern(row.pixelType, 16, 4, 3));
    // Kept as a named object so that its counts are in the refcnt both before and after the call.
    const CallArgs args(row.function, source.get(), numbers, row.brightness);
    const long before = source->refcnt;
    Created made(s, args);
    // If a filter was returned there is no new error text to compare, and the filter's own count
    // would upset the refcnt check.
    if (!Check(made.outcome == Outcome::kScriptError, "%s on %s returned instead of raising \"%s\"",
               static_cast<const char*>(call), format, row.message))
      continue;
    Check(strcmp(LastScriptError(), row.message) == 0, "%s on %s raised \"%s\", expected \"%s\"",
          static_cast<const char*>(call), format, LastScriptError(), row.message);
    // A creation that fails must give back whatever counts it took on the way; nothing else would
    // release them later.
    Check(source->refcnt == before,
          "after %s on %s raised its error the source's refcnt is %ld, was %ld",
          static_cast<const char*>(call), format, source->refcnt, before);
  }
  // A clip value holding no clip: each function names itself.
  const struct {
    const char* function;
    const char* message;
  } noClip[] = {{"Tinctora", "Tinctora: no source clip"},
                {"Tinctessa", "Tinctessa: no source clip"},
                {"Tinctivo", "Tinctivo: no source clip"}};
  for (const auto& row : noClip) {
    // The null source still goes in as the clip argument, so the call gets as far as the
    // function's own check.
    const CallArgs args(row.function, nullptr, kDefaults, nullptr);
    Created made(s, args);
    if (!Check(made.outcome == Outcome::kScriptError,
               "%s on a null clip returned instead of raising \"%s\"", row.function, row.message))
      continue;
    Check(strcmp(LastScriptError(), row.message) == 0,
          "%s on a null clip raised \"%s\", expected \"%s\"", row.function, LastScriptError(),
          row.message);
  }
}

}  // namespace msvc_host
