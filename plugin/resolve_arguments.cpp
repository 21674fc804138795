#include "plugin/resolve_arguments.h"

#include <cstdio>

#include "core/fast_path/simd_level.h"
#include "host/interface/ascii_case.h"

namespace tinct::plugin {

bool ResolveArguments(const ScriptFunction& f, const ArgumentAccess& args, Resolution& r) noexcept {
  r.model = f.model;
  r.params = Parameters{};
  r.message = nullptr;
  r.text[0] = '\0';
  for (int i = 0; i < kMaxParameters && f.parameters[i]; ++i) {
    const Parameter& p = *f.parameters[i];
    const int position = i + 1;
    if (p.kind == ParameterKind::kNumber) {
      double value = p.fallback;
      if (!args.Number(position, p, value)) value = p.fallback;
      r.params.*p.field = value;
      continue;
    }
    const ArgumentAccess::Text keyword = args.String(position, p);
    if (!keyword.given) continue;
    if (keyword.text && EqualsIgnoringAsciiCase(keyword.text, "lightness")) {
      r.model = Model::kLightness;
    } else if (keyword.text && EqualsIgnoringAsciiCase(keyword.text, "value")) {
      r.model = Model::kValue;
    } else {
      r.message = kInvalidBrightness;
      return false;
    }
  }
  // A TINCT_SIMD that names no level fails the creation, as a misspelt --simd fails the CLI.
  if (const char* simd = UnknownSimdEnvironment()) {
    std::snprintf(r.text, sizeof r.text, kUnknownSimdFormat, simd);
    r.message = r.text;
    return false;
  }
  return true;
}

}  // namespace tinct::plugin
