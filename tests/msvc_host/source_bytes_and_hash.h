// Source pixels and the output hash, shared by the clang-built Win32 host and the Linux program
// that produces its expected output. No includes and only plain types, so both compilers build
// exactly this code.
#pragma once

namespace msvc_host {

// Byte x (counted in bytes, padding included) of row y of frame `frame` of a source with `seed`.
// Depends on nothing else, so two hosts with different pitches fill the same rows.
inline unsigned char PatternByte(unsigned seed, unsigned frame, unsigned y, unsigned x) {
  unsigned h = seed * 0x9E3779B1u;
  h ^= frame * 0x85EBCA77u + 0x165667B1u;
  h ^= h >> 15;
  h += y * 0xC2B2AE3Du;
  h ^= h >> 13;
  h += x * 0x27D4EB2Fu;
  h ^= h >> 16;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return static_cast<unsigned char>(h >> 24);
}

// The 4096x4096 RGB24 frame that holds every colour once: pixel (x, y) is colour y * 4096 + x,
// stored as B, G, R. xByte counts bytes; bytes past the 4096 pixels of a row are zero.
inline unsigned char AllColoursByte(unsigned y, unsigned xByte) {
  const unsigned x = xByte / 3;
  if (x >= 4096) return 0;
  const unsigned colour = y * 4096 + x;
  return static_cast<unsigned char>(colour >> (8 * (xByte % 3)));
}

constexpr unsigned kFnvBasis = 2166136261u;

// FNV-1a, 32 bits; chain rows by passing the previous result as h.
inline unsigned Fnv1a(const unsigned char* p, unsigned n, unsigned h = kFnvBasis) {
  for (unsigned i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

// The hash of a frame's pixels: rowSize bytes of each row, padding left out.
inline unsigned HashRows(const unsigned char* data, int pitch, int rowSize, int height) {
  unsigned h = kFnvBasis;
  for (int y = 0; y < height; ++y) h = Fnv1a(data + y * pitch, static_cast<unsigned>(rowSize), h);
  return h;
}

}  // namespace msvc_host
