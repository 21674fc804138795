// Whole frames through the model kernels on one level's lanes, in one pass over the frame: a
// block of pixels is loaded, converted and clamped into float rows, adjusted there, then
// clamped, rounded and stored (or, for the sample types a level runs fused, each vector goes
// from load to store in registers). Every step is the scalar level's IEEE operation in the same
// order (the lanes' Min and Max follow minps and maxps, the conversions are exact or round as
// the scalar store does), so each level still gives the scalar level's bits.
//
// Besides the kernels' operations the lanes supply the frame's: LoadU16 / StoreU16 (uint16
// samples, unaligned; the store truncates values in [0, 65535.5]), LoadU / StoreU (unaligned
// floats) and Unordered (NaN). With kLaneHalves the lanes also convert halves (LoadHalf: exact;
// StoreHalf: nearest, ties to even, of values in [0, 1], `src` kept where a mask says; F16C or
// integer steps), else the halves are converted one at a time through HalfToFloat and
// FloatToHalf. Include only from a file built for the lanes.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/deep/deep_transform.h"
#include "core/deep/model_kernels.h"

namespace tinct::deep {

template <class L, bool kLaneHalves, unsigned kFusedSamples>
struct FrameLoops {
  using F = typename L::F;
  using M = typename L::M;
  static constexpr int kLanes = L::kLanes;
  // Packed pixels per pass: split into three 1 KiB rows of uint16, adjusted, merged back.
  static constexpr int kChunk = 512;

  template <int kModel>
  static void Kernel(const KernelArguments& a, F& r, F& g, F& b) {
    if constexpr (kModel == static_cast<int>(Model::kIntensity))
      ModelKernels<L>::Intensity(a, r, g, b);
    else
      ModelKernels<L>::ValueLightness(a, kModel == static_cast<int>(Model::kLightness), r, g, b);
  }

  // The formats' first and last steps on one vector: In loads and clamps a pixel's channels,
  // Out clamps, rounds and stores them (reading the source again where a NaN there decides).
  struct UintIo {
    using T = uint16_t;
    static constexpr Sample kSample = Sample::kUint;
    static void In(const KernelArguments& a, const T* const s[3], int i, F& r, F& g, F& b) {
      const F full = L::Set(a.full);
      r = L::Min(L::LoadU16(s[0] + i), full);  // above full scale: clamped
      g = L::Min(L::LoadU16(s[1] + i), full);
      b = L::Min(L::LoadU16(s[2] + i), full);
    }
    static void Out(const KernelArguments& a, const T* const[3], T* const d[3], int i, F r, F g,
                    F b) {
      const F zero = L::Set(0.0f), full = L::Set(a.full), half = L::Set(0.5f);
      L::StoreU16(d[0] + i, L::Min(L::Max(r, zero), full) + half);
      L::StoreU16(d[1] + i, L::Min(L::Max(g, zero), full) + half);
      L::StoreU16(d[2] + i, L::Min(L::Max(b, zero), full) + half);
    }
  };

  // NaN becomes 0 through Max, and a pixel with a NaN channel is stored as it came.
  struct FloatIo {
    using T = float;
    static constexpr Sample kSample = Sample::kFloat;
    static void In(const KernelArguments&, const T* const s[3], int i, F& r, F& g, F& b) {
      const F zero = L::Set(0.0f), one = L::Set(1.0f);
      r = L::Min(L::Max(L::LoadU(s[0] + i), zero), one);
      g = L::Min(L::Max(L::LoadU(s[1] + i), zero), one);
      b = L::Min(L::Max(L::LoadU(s[2] + i), zero), one);
    }
    static void Out(const KernelArguments&, const T* const s[3], T* const d[3], int i, F r, F g,
                    F b) {
      const F zero = L::Set(0.0f), one = L::Set(1.0f);
      const F r0 = L::LoadU(s[0] + i), g0 = L::LoadU(s[1] + i), b0 = L::LoadU(s[2] + i);
      const M nan = L::Or(L::Or(L::Unordered(r0, r0), L::Unordered(g0, g0)), L::Unordered(b0, b0));
      L::StoreU(d[0] + i, L::Select(nan, r0, L::Min(L::Max(r, zero), one)));
      L::StoreU(d[1] + i, L::Select(nan, g0, L::Min(L::Max(g, zero), one)));
      L::StoreU(d[2] + i, L::Select(nan, b0, L::Min(L::Max(b, zero), one)));
    }
  };

  static bool HalfNan(uint16_t h) { return (h & 0x7fffu) > 0x7c00u; }

  struct HalfIo {
    using T = uint16_t;
    static constexpr Sample kSample = Sample::kHalf;
    static F Load(const T* p) {
      if constexpr (kLaneHalves) {
        return L::LoadHalf(p);
      } else {
        alignas(64) float t[kLanes];
        for (int j = 0; j < kLanes; ++j) t[j] = HalfToFloat(p[j]);
        return L::Load(t);
      }
    }
    static void In(const KernelArguments&, const T* const s[3], int i, F& r, F& g, F& b) {
      const F zero = L::Set(0.0f), one = L::Set(1.0f);
      r = L::Min(L::Max(Load(s[0] + i), zero), one);
      g = L::Min(L::Max(Load(s[1] + i), zero), one);
      b = L::Min(L::Max(Load(s[2] + i), zero), one);
    }
    static void Out(const KernelArguments&, const T* const s[3], T* const d[3], int i, F r, F g,
                    F b) {
      const F zero = L::Set(0.0f), one = L::Set(1.0f);
      r = L::Min(L::Max(r, zero), one);
      g = L::Min(L::Max(g, zero), one);
      b = L::Min(L::Max(b, zero), one);
      if constexpr (kLaneHalves) {
        // A NaN half converts to a NaN float: the same pixels pass as the source's halves.
        const F r0 = L::LoadHalf(s[0] + i), g0 = L::LoadHalf(s[1] + i), b0 = L::LoadHalf(s[2] + i);
        const M nan =
            L::Or(L::Or(L::Unordered(r0, r0), L::Unordered(g0, g0)), L::Unordered(b0, b0));
        L::StoreHalf(d[0] + i, r, nan, s[0] + i);
        L::StoreHalf(d[1] + i, g, nan, s[1] + i);
        L::StoreHalf(d[2] + i, b, nan, s[2] + i);
      } else {
        alignas(64) float t[3][kLanes];
        L::Store(t[0], r);
        L::Store(t[1], g);
        L::Store(t[2], b);
        bool keep[kLanes];  // read before any store: the destination may be the source
        for (int j = 0; j < kLanes; ++j)
          keep[j] = HalfNan(s[0][i + j]) || HalfNan(s[1][i + j]) || HalfNan(s[2][i + j]);
        for (int c = 0; c < 3; ++c)
          for (int j = 0; j < kLanes; ++j)
            d[c][i + j] = keep[j] ? s[c][i + j] : FloatToHalf(t[c][j]);
      }
    }
  };

  // Pixels per block when a model runs apart from the loads and stores (kFused off): three
  // 1 KiB float rows. Which sample types run fused is each level's choice, as measured
  // (bench/deep_bench.cpp): mostly apart, as the kernels' registers spill with the conversions.
  static constexpr int kBlock = 256;

  // `whole` pixels (a multiple of the lanes): fused, each vector goes from load to store in
  // registers; else a block at a time is loaded into float rows, adjusted there, then stored
  // (where the kernel's registers would spill with the conversions beside it).
  template <class Io, int kModel, bool kFused>
  static void Vectors(const KernelArguments& a, const typename Io::T* const s[3],
                      typename Io::T* const d[3], int whole) {
    if constexpr (kFused) {
      for (int i = 0; i < whole; i += kLanes) {
        F r, g, b;
        Io::In(a, s, i, r, g, b);
        Kernel<kModel>(a, r, g, b);
        Io::Out(a, s, d, i, r, g, b);
      }
    } else {
      alignas(64) float buf[3][kBlock];
      for (int i0 = 0; i0 < whole; i0 += kBlock) {
        const int n = whole - i0 < kBlock ? whole - i0 : kBlock;
        for (int i = 0; i < n; i += kLanes) {
          F r, g, b;
          Io::In(a, s, i0 + i, r, g, b);
          L::Store(buf[0] + i, r);
          L::Store(buf[1] + i, g);
          L::Store(buf[2] + i, b);
        }
        for (int i = 0; i < n; i += kLanes) {
          if constexpr (kModel == static_cast<int>(Model::kIntensity))
            ModelKernels<L>::Intensity(a, buf[0] + i, buf[1] + i, buf[2] + i);
          else
            ModelKernels<L>::ValueLightness(a, kModel == static_cast<int>(Model::kLightness),
                                            buf[0] + i, buf[1] + i, buf[2] + i);
        }
        for (int i = 0; i < n; i += kLanes)
          Io::Out(a, s, d, i0 + i, L::Load(buf[0] + i), L::Load(buf[1] + i), L::Load(buf[2] + i));
      }
    }
  }

  // n pixels, any n: whole vectors in place in the rows, the rest through a zero-padded vector
  // on the stack (lanes never mix, so the padding changes nothing).
  template <class Io, int kModel>
  static void Span(const KernelArguments& a, const typename Io::T* const s[3],
                   typename Io::T* const d[3], int n) {
    using T = typename Io::T;
    constexpr bool kFused = (kFusedSamples >> static_cast<int>(Io::kSample)) & 1;
    const int whole = n / kLanes * kLanes;
    Vectors<Io, kModel, kFused>(a, s, d, whole);
    if (whole == n) return;
    T in[3][kLanes] = {}, out[3][kLanes] = {};
    const int rest = n - whole;
    for (int c = 0; c < 3; ++c) std::memcpy(in[c], s[c] + whole, sizeof(T) * rest);
    const T* const ins[3] = {in[0], in[1], in[2]};
    T* const outs[3] = {out[0], out[1], out[2]};
    F r, g, b;
    Io::In(a, ins, 0, r, g, b);
    Kernel<kModel>(a, r, g, b);
    Io::Out(a, ins, outs, 0, r, g, b);
    for (int c = 0; c < 3; ++c) std::memcpy(d[c] + whole, out[c], sizeof(T) * rest);
  }

  template <int kModel>
  static void UintSpan(const KernelArguments& a, const uint16_t* const s[3], uint16_t* const d[3],
                       int n) {
    Span<UintIo, kModel>(a, s, d, n);
  }
  template <int kModel>
  static void FloatSpan(const KernelArguments& a, const float* const s[3], float* const d[3],
                        int n) {
    Span<FloatIo, kModel>(a, s, d, n);
  }
  template <int kModel>
  static void HalfSpan(const KernelArguments& a, const uint16_t* const s[3], uint16_t* const d[3],
                       int n) {
    Span<HalfIo, kModel>(a, s, d, n);
  }

  template <int kModel>
  static void PlanarModel(const KernelArguments& a, Sample sample, const PlanarFrame& fr) {
    for (int y = 0; y < fr.height; ++y) {
      const void* s[3];
      void* d[3];
      for (int c = 0; c < 3; ++c) {
        s[c] = static_cast<const uint8_t*>(fr.src[c]) + fr.srcPitch[c] * y;
        d[c] = static_cast<uint8_t*>(fr.dst[c]) + fr.dstPitch[c] * y;
      }
      switch (sample) {
        case Sample::kUint: {
          const uint16_t* const s16[3] = {static_cast<const uint16_t*>(s[0]),
                                          static_cast<const uint16_t*>(s[1]),
                                          static_cast<const uint16_t*>(s[2])};
          uint16_t* const d16[3] = {static_cast<uint16_t*>(d[0]), static_cast<uint16_t*>(d[1]),
                                    static_cast<uint16_t*>(d[2])};
          UintSpan<kModel>(a, s16, d16, fr.width);
          break;
        }
        case Sample::kHalf: {
          const uint16_t* const s16[3] = {static_cast<const uint16_t*>(s[0]),
                                          static_cast<const uint16_t*>(s[1]),
                                          static_cast<const uint16_t*>(s[2])};
          uint16_t* const d16[3] = {static_cast<uint16_t*>(d[0]), static_cast<uint16_t*>(d[1]),
                                    static_cast<uint16_t*>(d[2])};
          HalfSpan<kModel>(a, s16, d16, fr.width);
          break;
        }
        case Sample::kFloat: {
          const float* const sf[3] = {static_cast<const float*>(s[0]),
                                      static_cast<const float*>(s[1]),
                                      static_cast<const float*>(s[2])};
          float* const df[3] = {static_cast<float*>(d[0]), static_cast<float*>(d[1]),
                                static_cast<float*>(d[2])};
          FloatSpan<kModel>(a, sf, df, fr.width);
          break;
        }
      }
    }
  }

  // Interleaved blue, green, red (alpha): split into rows of each channel, through the planar
  // loop, and back; the alpha sample is read before its pixel is written (in place it stays).
  template <int kModel, int kStep>
  static void PackedModel(const KernelArguments& a, const PackedFrame& fr) {
    uint16_t rows[3][kChunk];
    for (int y = 0; y < fr.height; ++y) {
      const uint16_t* in = reinterpret_cast<const uint16_t*>(
          reinterpret_cast<const uint8_t*>(fr.src) + fr.srcPitch * y);
      uint16_t* out =
          reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(fr.dst) + fr.dstPitch * y);
      for (int x0 = 0; x0 < fr.width; x0 += kChunk) {
        const int n = fr.width - x0 < kChunk ? fr.width - x0 : kChunk;
        const uint16_t* s = in + ptrdiff_t{x0} * kStep;
        uint16_t* dd = out + ptrdiff_t{x0} * kStep;
        L::Interleave::template Split<kStep>(s, rows[0], rows[1], rows[2], n);
        const uint16_t* const src[3] = {rows[0], rows[1], rows[2]};
        uint16_t* const dst[3] = {rows[0], rows[1], rows[2]};
        UintSpan<kModel>(a, src, dst, n);
        L::Interleave::template Merge<kStep>(rows[0], rows[1], rows[2], s, dd, n);
      }
    }
  }

  static void Planar(const KernelArguments& a, Model model, Sample sample, const PlanarFrame& fr) {
    switch (model) {
      case Model::kValue:
        return PlanarModel<static_cast<int>(Model::kValue)>(a, sample, fr);
      case Model::kLightness:
        return PlanarModel<static_cast<int>(Model::kLightness)>(a, sample, fr);
      case Model::kIntensity:
        return PlanarModel<static_cast<int>(Model::kIntensity)>(a, sample, fr);
    }
  }

  template <int kStep>
  static void PackedStep(const KernelArguments& a, Model model, const PackedFrame& fr) {
    switch (model) {
      case Model::kValue:
        return PackedModel<static_cast<int>(Model::kValue), kStep>(a, fr);
      case Model::kLightness:
        return PackedModel<static_cast<int>(Model::kLightness), kStep>(a, fr);
      case Model::kIntensity:
        return PackedModel<static_cast<int>(Model::kIntensity), kStep>(a, fr);
    }
  }

  static void Packed(const KernelArguments& a, Model model, const PackedFrame& fr) {
    if (fr.step == 4)
      PackedStep<4>(a, model, fr);
    else
      PackedStep<3>(a, model, fr);
  }
};

}  // namespace tinct::deep
