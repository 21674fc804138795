#include "tests/avs_c_host/c_host_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "core/deep/deep_transform.h"
#include "core/transform.h"

namespace tinct::avs_c_test {

const Format kAcceptedFormats[4] = {{"RGB24", avs_c::kBgr24},
                                    {"RGB32", avs_c::kBgr32},
                                    {"RGBP", avs_c::kRgbp},
                                    {"RGBAP", avs_c::kRgbap}};

const Format kDeepFormats[12] = {
    {"RGB48", 0x50010001},         {"RGB64", 0x50010002},         {"RGBP10", int(0x90050001u)},
    {"RGBP12", int(0x90060001u)},  {"RGBP14", int(0x90070001u)},  {"RGBP16", int(0x90010001u)},
    {"RGBPS", int(0x90020001u)},   {"RGBAP10", int(0x90050002u)}, {"RGBAP12", int(0x90060002u)},
    {"RGBAP14", int(0x90070002u)}, {"RGBAP16", int(0x90010002u)}, {"RGBAPS", int(0x90020002u)},
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

// A xorshift generator seeded from the frame number: the same n gives the same bytes on every
// platform, and different frames differ. The state must not start at zero, where it would stay.
Pixels PatternPicture(int n, int width, int height) {
  Pixels p(size_t(width) * height * 4);
  uint32_t s = 0x9E3779B9u ^ uint32_t(n) * 0x85EBCA6Bu;
  for (uint8_t& byte : p) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    byte = uint8_t(s >> 24);
  }
  return p;
}

// Pixel i has colour i, blue in the low byte: pixel 66051, 0x010203, gets blue 3, green 2, red 1
// and alpha 122. Alpha varies so that a change to it shows.
Pixels AllColoursPicture(int, int width, int height) {
  Pixels p(size_t(width) * height * 4);
  for (size_t i = 0; i < size_t(width) * height; ++i) {
    p[4 * i] = uint8_t(i);
    p[4 * i + 1] = uint8_t(i >> 8);
    p[4 * i + 2] = uint8_t(i >> 16);
    p[4 * i + 3] = uint8_t(i * 37 + 11);
  }
  return p;
}

AVS_Value Void() {
  AVS_Value v{};
  v.type = 'v';
  return v;
}
AVS_Value Int(int x) {
  AVS_Value v{};
  v.type = 'i';
  v.d.integer = x;
  return v;
}
AVS_Value Long(int64_t x) {
  AVS_Value v{};
  v.type = 'l';
  v.d.longlong = x;
  return v;
}
AVS_Value Float(float x) {
  AVS_Value v{};
  v.type = 'f';
  v.d.floating_pt = x;
  return v;
}
AVS_Value Double(double x) {
  AVS_Value v{};
  v.type = 'd';
  v.d.double_pt = x;
  return v;
}
// Keeps the pointer, not a copy, so the text must outlive the value.
AVS_Value String(const char* s) {
  AVS_Value v{};
  v.type = 's';
  v.d.string = s;
  return v;
}

struct SourceData {
  Picture picture;  // null: a deep picture
  int pixelType, width, height;
};

namespace {

bool Planar(int pixelType) { return (pixelType & avs_c::kPlanar) != 0; }
bool HasAlpha(int pixelType) { return (pixelType & 2) != 0; }

uint32_t Mix(uint32_t h) {
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

int DeepBits(int pixelType) { return avs_c::SampleBitsOf(pixelType); }

// Where channel c (red, green, blue, alpha) of pixel x lies in row y of a deep frame.
uint8_t* DeepSampleAt(AVS_VideoFrame* f, int pixelType, int c, int x, int y) {
  const int size = avs_c::BytesPerSampleOf(DeepBits(pixelType));
  if (!Planar(pixelType)) {
    const int step = HasAlpha(pixelType) ? 4 : 3;
    const int index = c == 3 ? 3 : 2 - c;  // blue, green, red, alpha in memory
    return avs_get_write_ptr_p(f, avs_c::kPlaneDefault) +
           ptrdiff_t{y} * avs_get_pitch_p(f, avs_c::kPlaneDefault) + (x * step + index) * size;
  }
  const int ids[4] = {avs_c::kPlaneR, avs_c::kPlaneG, avs_c::kPlaneB, avs_c::kPlaneA};
  return avs_get_write_ptr_p(f, ids[c]) + ptrdiff_t{y} * avs_get_pitch_p(f, ids[c]) +
         ptrdiff_t{x} * size;
}

void WriteDeepPicture(AVS_VideoFrame* f, int pixelType, int n, int width, int height) {
  ASSERT_NE(avs_get_write_ptr_p(f, avs_c::kPlaneDefault), nullptr);
  const int size = avs_c::BytesPerSampleOf(DeepBits(pixelType));
  for (int c = 0; c < (HasAlpha(pixelType) ? 4 : 3); ++c)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t v = DeepSample(pixelType, n, c, x, y);
        if (size == 4) {
          std::memcpy(DeepSampleAt(f, pixelType, c, x, y), &v, 4);
        } else {
          const uint16_t w = uint16_t(v);
          std::memcpy(DeepSampleAt(f, pixelType, c, x, y), &w, 2);
        }
      }
}

void FillSource(void* ud, int n, AVS_VideoFrame* frame) {
  const SourceData& d = *static_cast<SourceData*>(ud);
  if (!d.picture) return WriteDeepPicture(frame, d.pixelType, n, d.width, d.height);
  WriteFrame(frame, d.pixelType, d.picture(n, d.width, d.height));
}

bool Accepted(int pixelType) {
  for (const Format& f : kAcceptedFormats)
    if (f.pixelType == pixelType) return true;
  return false;
}

// Codes no format uses count as 8 bits here, as a frame of an unknown type is laid out.
int SampleBits(int pixelType) {
  const int bits = avs_c::SampleBitsOf(pixelType);
  return bits ? bits : 8;
}

// Any other format: the picture's bytes, one per sample at the format's depth, through every
// plane the frame has.
void WriteAnyFormat(AVS_VideoFrame* f, int pixelType, const Pixels& in) {
  const bool rgb = (pixelType & avs_c::kRgbFamily) != 0;
  const int planes[4] = {avs_c::kPlaneDefault, rgb ? avs_c::kPlaneB : avs_c::kPlaneU,
                         rgb ? avs_c::kPlaneR : avs_c::kPlaneV, avs_c::kPlaneA};
  const int bits = SampleBits(pixelType);
  const int size = bits == 8 ? 1 : bits == 32 ? 4 : 2;
  ASSERT_NE(avs_get_write_ptr_p(f, avs_c::kPlaneDefault), nullptr);
  size_t next = 0;
  for (int plane : planes) {
    uint8_t* p = avs_get_write_ptr_p(f, plane);
    if (!p) continue;
    const int samples = avs_get_row_size_p(f, plane) / size;
    for (int y = 0; y < avs_get_height_p(f, plane); ++y) {
      uint8_t* row = p + ptrdiff_t{y} * avs_get_pitch_p(f, plane);
      for (int x = 0; x < samples; ++x, ++next) {
        const uint8_t level = in[next % in.size()];
        if (size == 1) {
          row[x] = level;
        } else if (size == 2) {
          const uint16_t v = uint16_t(level << (bits - 8));
          std::memcpy(row + 2 * x, &v, 2);
        } else {
          const float v = level / 255.0f;
          std::memcpy(row + 4 * x, &v, 4);
        }
      }
    }
    if ((pixelType & avs_c::kPlanar) == 0) break;  // packed: one plane, whatever the id
  }
}

}  // namespace

// A failed load leaves description_ empty, which callers can test. EXPECT is used because ASSERT
// returns from the function and cannot stand in a constructor.
Session::Session(int interfaceVersion, int bugfix)
    : env_(standin_new_env(interfaceVersion, bugfix)) {
  const char* error = nullptr;
  const char* d = standin_load_plugin(env_, TINCT_PLUGIN_PATH, &error);
  EXPECT_EQ(error, nullptr) << error;
  if (d) description_ = d;
}

// Clips go first, as their callback reads the SourceData; the environment that made them goes
// last.
Session::~Session() {
  for (AVS_Clip* c : sources_) avs_release_clip(c);
  for (SourceData* d : data_) delete d;
  standin_delete_env(env_);
}

// The session keeps the clip; callers must not release it.
AVS_Clip* Session::Source(int pixelType, int width, int height, int frames, Picture picture) {
  AVS_VideoInfo vi{};
  vi.width = width;
  vi.height = height;
  vi.fps_numerator = 25;
  vi.fps_denominator = 1;
  vi.num_frames = frames;
  vi.pixel_type = pixelType;
  vi.audio_samples_per_second = 48000;
  vi.sample_type = 2;
  // 5767 samples: 7 more than three frames' worth, so the audio length is no whole number of
  // frames.
  vi.num_audio_samples = 3 * 48000 / 25 + 7;
  vi.nchannels = 2;
  vi.image_type = 4;
  // Each SourceData is allocated separately, so its address holds while the vector grows.
  data_.push_back(new SourceData{picture, pixelType, width, height});
  sources_.push_back(standin_new_source(env_, &vi, FillSource, data_.back()));
  return sources_.back();
}

AVS_Clip* Session::DeepSource(int pixelType, int width, int height, int frames) {
  EXPECT_TRUE(IsDeepRgb(pixelType));
  AVS_Clip* clip = Source(pixelType, width, height, frames);
  data_.back()->picture = nullptr;  // frames are only made when asked for
  return clip;
}

AVS_Value Session::Invoke(const char* function, AVS_Clip* clip, std::vector<AVS_Value> args) const {
  // The core passes one value per declared parameter: the letters outside brackets.
  int count = 0;
  if (const char* params = standin_function_params(env_, function)) {
    for (const char* p = params; *p; ++p) {
      if (*p == '[')
        p = std::strchr(p, ']');
      else
        ++count;
    }
  }
  std::vector<AVS_Value> array;
  AVS_Value c{};
  if (clip) {
    avs_set_to_clip(&c, clip);
  } else {
    c = Void();
  }
  array.push_back(c);
  array.insert(array.end(), args.begin(), args.end());
  while (int(array.size()) < count) array.push_back(Void());
  AVS_Value result = standin_invoke(env_, function, array.data(), int(array.size()));
  avs_release_value(c);
  return result;
}

Pixels ReadFrame(const AVS_VideoFrame* f, int pixelType) {
  const int height = avs_get_height_p(f, avs_c::kPlaneDefault);
  Pixels out;
  if (Planar(pixelType)) {
    const int width = avs_get_row_size_p(f, avs_c::kPlaneG);
    const int planes[4] = {avs_c::kPlaneB, avs_c::kPlaneG, avs_c::kPlaneR, avs_c::kPlaneA};
    out.assign(size_t(width) * height * 4, 0);
    for (int c = 0; c < (HasAlpha(pixelType) ? 4 : 3); ++c) {
      const uint8_t* p = avs_get_read_ptr_p(f, planes[c]);
      const int pitch = avs_get_pitch_p(f, planes[c]);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          out[(size_t(y) * width + x) * 4 + c] = p[ptrdiff_t{y} * pitch + x];
    }
    return out;
  }
  const int step = HasAlpha(pixelType) ? 4 : 3;
  const int width = avs_get_row_size_p(f, avs_c::kPlaneDefault) / step;
  const uint8_t* p = avs_get_read_ptr_p(f, avs_c::kPlaneDefault);
  const int pitch = avs_get_pitch_p(f, avs_c::kPlaneDefault);
  out.assign(size_t(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < step; ++c)
        out[(size_t(y) * width + x) * 4 + c] = p[ptrdiff_t{y} * pitch + x * step + c];
  return out;
}

void WriteFrame(AVS_VideoFrame* f, int pixelType, const Pixels& in) {
  if (!Accepted(pixelType)) return WriteAnyFormat(f, pixelType, in);
  const int height = avs_get_height_p(f, avs_c::kPlaneDefault);
  if (Planar(pixelType)) {
    const int width = avs_get_row_size_p(f, avs_c::kPlaneG);
    const int planes[4] = {avs_c::kPlaneB, avs_c::kPlaneG, avs_c::kPlaneR, avs_c::kPlaneA};
    uint8_t* first = avs_get_write_ptr_p(f, avs_c::kPlaneG);
    ASSERT_NE(first, nullptr);
    for (int c = 0; c < (HasAlpha(pixelType) ? 4 : 3); ++c) {
      uint8_t* p = avs_get_write_ptr_p(f, planes[c]);
      const int pitch = avs_get_pitch_p(f, planes[c]);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          p[ptrdiff_t{y} * pitch + x] = in[(size_t(y) * width + x) * 4 + c];
    }
    return;
  }
  const int step = HasAlpha(pixelType) ? 4 : 3;
  const int width = avs_get_row_size_p(f, avs_c::kPlaneDefault) / step;
  uint8_t* p = avs_get_write_ptr_p(f, avs_c::kPlaneDefault);
  ASSERT_NE(p, nullptr);
  const int pitch = avs_get_pitch_p(f, avs_c::kPlaneDefault);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < step; ++c)
        p[ptrdiff_t{y} * pitch + x * step + c] = in[(size_t(y) * width + x) * 4 + c];
}

// Process works in place, so it is given a copy and in stays as it was.
Pixels Expected(Model model, const Parameters& params, const Pixels& in, int width, int height) {
  Pixels out = in;
  const FrameView view{out.data(), ptrdiff_t{width} * 4, width * 4, height, 4};
  MakeTransform(model, params)->Process(view);
  return out;
}

Pixels WithoutAlpha(Pixels in) {
  for (size_t i = 3; i < in.size(); i += 4) in[i] = 0;
  return in;
}

bool IsDeepRgb(int pixelType) {
  for (const Format& f : kDeepFormats)
    if (f.pixelType == pixelType) return true;
  return false;
}

uint32_t DeepSample(int pixelType, int n, int c, int x, int y) {
  const uint32_t h =
      Mix(uint32_t(n) * 0x9E3779B1u ^
          Mix(uint32_t(c) * 0x85EBCA77u ^ Mix(uint32_t(x) * 0xC2B2AE3Du ^ Mix(uint32_t(y)))));
  const int bits = DeepBits(pixelType);
  if (bits == 32) {
    const uint32_t kind = h >> 26;  // 0-63
    float v;
    if (kind == 0) {
      return 0x7FC00000u | (h & 0xFFFFu);  // a quiet NaN with a payload, which must survive
    } else if (kind == 1) {
      v = (h & 1) ? std::numeric_limits<float>::infinity()
                  : -std::numeric_limits<float>::infinity();
    } else if (kind < 5) {
      v = -0.25f + 1.5f * float(h & 0xFFFFF) / float(0xFFFFF);  // partly beyond [0, 1]
    } else {
      v = float(h & 0xFFFFFF) / float(0xFFFFFF);
    }
    uint32_t out;
    std::memcpy(&out, &v, 4);
    return out;
  }
  uint32_t v = h & 0xFFFFu;
  if (bits < 16 && (h >> 28) != 0) v &= (1u << bits) - 1;
  return v;
}

::testing::AssertionResult SamePlanes(const Planes& got, const Planes& expected) {
  if (got.count != expected.count)
    return ::testing::AssertionFailure() << got.count << " planes, expected " << expected.count;
  for (int i = 0; i < got.count; ++i) {
    const std::vector<uint8_t>& a = got.plane[i];
    const std::vector<uint8_t>& b = expected.plane[i];
    if (a.size() != b.size())
      return ::testing::AssertionFailure()
             << "plane " << i << ": " << a.size() << " bytes, expected " << b.size();
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k])
        return ::testing::AssertionFailure()
               << "plane " << i << " (storage order) differs first at byte " << k << ": "
               << int(a[k]) << ", expected " << int(b[k]);
    }
  }
  return ::testing::AssertionSuccess();
}

Planes ReadPlanes(const AVS_VideoFrame* f, int pixelType) {
  Planes p;
  const int ids[4] = {avs_c::kPlaneG, avs_c::kPlaneB, avs_c::kPlaneR, avs_c::kPlaneA};
  p.count = Planar(pixelType) ? (HasAlpha(pixelType) ? 4 : 3) : 1;
  for (int i = 0; i < p.count; ++i) {
    const int id = Planar(pixelType) ? ids[i] : avs_c::kPlaneDefault;
    const uint8_t* base = avs_get_read_ptr_p(f, id);
    const size_t rowSize = size_t(avs_get_row_size_p(f, id));
    for (int y = 0; y < avs_get_height_p(f, id); ++y) {
      const uint8_t* row = base + ptrdiff_t{y} * avs_get_pitch_p(f, id);
      p.plane[i].insert(p.plane[i].end(), row, row + rowSize);
    }
  }
  return p;
}

Planes DeepExpected(Model model, const Parameters& params, const Planes& in, int pixelType,
                    int width, int height) {
  const int bits = DeepBits(pixelType);
  const deep::SampleFormat format = bits == 32 ? deep::SampleFormat{deep::Sample::kFloat, 32}
                                               : deep::SampleFormat{deep::Sample::kUint, bits};
  const std::unique_ptr<const deep::DeepTransform> t =
      deep::MakeDeepTransform(model, params, format);
  Planes out = in;
  if (!Planar(pixelType)) {
    const int step = HasAlpha(pixelType) ? 4 : 3;
    const ptrdiff_t pitch = ptrdiff_t{width} * step * 2;
    t->ProcessPacked({reinterpret_cast<const uint16_t*>(in.plane[0].data()), pitch,
                      reinterpret_cast<uint16_t*>(out.plane[0].data()), pitch, width, height,
                      step});
    return out;
  }
  const ptrdiff_t pitch = ptrdiff_t{width} * deep::BytesPerSample(format);
  deep::PlanarFrame frame{{in.plane[2].data(), in.plane[0].data(), in.plane[1].data()},
                          {pitch, pitch, pitch},
                          {out.plane[2].data(), out.plane[0].data(), out.plane[1].data()},
                          {pitch, pitch, pitch},
                          width,
                          height};
  t->ProcessPlanar(frame);
  return out;
}

// The clip is borrowed from result and lasts until that value is released. On an error the test
// goes on with null, so callers check for it.
AVS_Clip* ClipOf(const AVS_Value& result) {
  EXPECT_EQ(result.type, 'c') << (result.type == 'e' ? result.d.string : "not a clip");
  return result.type == 'c' ? static_cast<AVS_Clip*>(result.d.clip) : nullptr;
}

}  // namespace tinct::avs_c_test
