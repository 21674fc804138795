// The texts a script sees when a filter cannot be created.
#pragma once

namespace tinct::plugin {

constexpr const char* kTinctoraNeedsRgb = "Tinctora requires RGB input";
constexpr const char* kTinctivoNeedsRgb = "Tinctivo requires RGB input";
// A clip without video (width 0): no conversion gives it frames.
constexpr const char* kTinctoraNoVideo = "Tinctora requires RGB input: the clip has no video";
constexpr const char* kTinctivoNoVideo = "Tinctivo requires RGB input: the clip has no video";
// Thrown when the keyword is neither of the two named, compared without regard to ASCII case:
// "Value" passes, "val" does not.
constexpr const char* kInvalidBrightness =
    "Tinctora: invalid \"brightness\" parameter (must be brightness=\"value\", or \"lightness\")";
constexpr const char* kTinctoraNoMemory = "Tinctora: not enough memory for a filter instance";
constexpr const char* kTinctessaNoMemory = "Tinctessa: not enough memory for a filter instance";
constexpr const char* kTinctivoNoMemory = "Tinctivo: not enough memory for a filter instance";
constexpr const char* kTinctoraNoClip = "Tinctora: no source clip";
constexpr const char* kTinctessaNoClip = "Tinctessa: no source clip";
constexpr const char* kTinctivoNoClip = "Tinctivo: no source clip";

}  // namespace tinct::plugin
