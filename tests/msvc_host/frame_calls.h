// The fixed calls whose output frames both hosts hash, and the lines they print. Shared by the
// clang-built Win32 host and the Linux program; no includes, plain types only.
#pragma once

namespace msvc_host {

// How one of hue, sat, bright, cont is passed: left out, or as a script float or integer.
enum ArgKind : char { kOmitted = 0, kFloat = 'f', kInt = 'i' };

struct NumberArg {
  ArgKind kind;
  float value;  // for kInt, an integral value
};

struct FrameCall {
  const char* function;
  int bytesPerPixel;  // 3: RGB24, 4: RGB32
  int width, height;
  NumberArg numbers[4];    // hue, sat, bright, cont, in the order of the parameter string
  const char* brightness;  // Tinctora's keyword, or null for left out
};

constexpr const char* kNumberNames[4] = {"hue", "sat", "bright", "cont"};
constexpr int kFramesPerCall = 2;

constexpr NumberArg kNo = {kOmitted, 0};
constexpr NumberArg F(float v) { return {kFloat, v}; }
constexpr NumberArg I(int v) { return {kInt, static_cast<float>(v)}; }

constexpr FrameCall kFrameCalls[] = {
    {"Tinctora", 4, 257, 67, {kNo, kNo, kNo, kNo}, nullptr},
    {"Tinctora", 3, 257, 67, {I(120), kNo, kNo, kNo}, nullptr},
    {"Tinctora", 4, 33, 7, {F(-30.5f), F(1.1f), F(-0.1f), F(1.2f)}, nullptr},
    {"Tinctora", 3, 1, 5, {kNo, I(2), kNo, kNo}, "LightNess"},
    {"Tinctora", 4, 101, 3, {F(1e30f), F(20), F(300), F(30)}, nullptr},
    {"Tinctora", 3, 257, 67, {I(3600123), F(-0.75f), I(-12), F(0.8f)}, "VALUE"},
    {"Tinctessa", 3, 257, 67, {F(10.5f), F(0.5f), I(50), kNo}, nullptr},
    {"Tinctessa", 4, 33, 7, {kNo, F(-1), kNo, F(0.7f)}, nullptr},
    {"Tinctessa", 4, 5, 1, {F(-725.25f), I(3), F(7.5f), I(2)}, nullptr},
    {"Tinctivo", 4, 257, 67, {kNo, kNo, kNo, kNo}, nullptr},
    {"Tinctivo", 3, 33, 7, {I(200), I(3), I(20), F(1.5f)}, nullptr},
    {"Tinctivo", 4, 101, 3, {F(-0.4f), F(0.25f), F(-40), F(17)}, nullptr},
    {"Tinctivo", 3, 257, 67, {F(5e9f), F(-2.5f), F(0.5f), F(0.3f)}, nullptr},
};
constexpr int kFrameCallCount = sizeof(kFrameCalls) / sizeof(kFrameCalls[0]);

// Source of call i: the frame pattern with this seed.
constexpr unsigned CallSeed(int call) { return 100u + static_cast<unsigned>(call); }

// The all-colours frame goes through each function with these numbers.
constexpr const char* kAllColourFunctions[3] = {"Tinctora", "Tinctessa", "Tinctivo"};
constexpr NumberArg kAllColourNumbers[4] = {F(77.7f), F(1.3f), I(6), F(1.1f)};

// printf formats of the lines: call index, function, RGB24/RGB32, width, height, frame, hashes.
constexpr const char* kCallLine = "%2d %-9s %s %3dx%-2d frame %d  in %08x  out %08x\n";
constexpr const char* kAllColoursLine = "all colours %-9s in %08x  out %08x\n";

inline const char* PixelName(int bytesPerPixel) { return bytesPerPixel == 3 ? "RGB24" : "RGB32"; }

}  // namespace msvc_host
