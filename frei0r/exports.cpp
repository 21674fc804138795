// The ten frei0r entry points of one filter; compiled once per filter with TINCT_FREI0R_EFFECT
// naming its effect. Nothing else is exported (exports.map), and no exception leaves.
// The header's declarations give the entry points default visibility, everything else in the
// filter being hidden.
extern "C" {
#pragma GCC visibility push(default)
#include <frei0r.h>
#pragma GCC visibility pop
}

#include <cstdio>
#include <new>

#include "core/fast_path/simd_level.h"
#include "frei0r/effects.h"
#include "frei0r/instance.h"

#ifndef TINCT_FREI0R_EFFECT
#error "define TINCT_FREI0R_EFFECT as kTinctora, kTinctessa or kTinctivo"
#endif

namespace {

using tinct::frei0r::Effect;
using tinct::frei0r::Instance;

constexpr Effect kEffect = Effect::TINCT_FREI0R_EFFECT;
constexpr int kPluginMajor = 0;
constexpr int kPluginMinor = 2;

Instance* Of(f0r_instance_t instance) { return static_cast<Instance*>(instance); }

bool IsText(int param_index) {
  const tinct::frei0r::ParamDescription* p = tinct::frei0r::DescribeParam(kEffect, param_index);
  return p && p->type == F0R_PARAM_STRING;
}

}  // namespace

extern "C" {

// GStreamer registers no filter of a plugin whose init returns 0.
int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  const tinct::frei0r::EffectDescription& d = tinct::frei0r::Describe(kEffect);
  info->name = d.name;
  info->author = "tinct";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;  // what MLT passes without converting
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = kPluginMajor;
  info->minor_version = kPluginMinor;
  info->num_params = d.paramCount;
  info->explanation = d.explanation;
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
  if (const tinct::frei0r::ParamDescription* p =
          tinct::frei0r::DescribeParam(kEffect, param_index)) {
    info->name = p->name;
    info->type = p->type;
    info->explanation = p->explanation;
  }
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  if (!Instance::AcceptsSize(width, height)) return nullptr;
  // frei0r has no error channel: the host learns of the failure, the user reads why on stderr.
  if (const char* simd = tinct::UnknownSimdEnvironment()) {
    std::fputs("tinct: ", stderr);
    std::fprintf(stderr, tinct::kUnknownSimdFormat, simd);
    std::fputs("\n", stderr);
    return nullptr;
  }
  return new (std::nothrow) Instance(kEffect, width, height);
}

void f0r_destruct(f0r_instance_t instance) { delete Of(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (!instance || !param) return;
  if (IsText(param_index)) {
    Of(instance)->SetText(param_index, *static_cast<const f0r_param_string*>(param));
  } else {
    Of(instance)->SetValue(param_index, *static_cast<const double*>(param));
  }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (!instance || !param) return;
  const double x = Of(instance)->Value(param_index);
  if (IsText(param_index)) {
    // Hosts copy the text; a literal outlives every instance.
    *static_cast<f0r_param_string*>(param) =
        const_cast<char*>(tinct::frei0r::MapToBool(x) ? "yes" : "no");
  } else {
    *static_cast<double*>(param) = x;
  }
}

void f0r_update(f0r_instance_t instance, double, const uint32_t* inframe, uint32_t* outframe) {
  if (instance) Of(instance)->Update(inframe, outframe);
}

void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t*,
                 const uint32_t*, uint32_t* outframe) {
  f0r_update(instance, time, inframe1, outframe);
}

}  // extern "C"
