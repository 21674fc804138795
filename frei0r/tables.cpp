#include "frei0r/tables.h"

#include "core/intensity.h"
#include "core/value_lightness.h"

namespace tinct::frei0r {
namespace {

Parameters ArgumentsOf(const Settings& s) {
  Parameters p;
  p.hue = s.hue;
  p.sat = s.sat;
  p.bright = s.bright;
  p.cont = s.cont;
  return p;
}

template <class Transform>
class TablesOf final : public Tables {
 public:
  template <class... ModeArgs>
  explicit TablesOf(const Settings& s, ModeArgs... mode)
      : Tables(s), transform(ArgumentsOf(s), mode...) {}
  void Process(const FrameView& frame) const override { transform.Process(frame); }

 private:
  const Transform transform;
};

}  // namespace

std::shared_ptr<const Tables> BuildTables(Model model, const Settings& settings) {
  if (model == Model::kTinctivo) return std::make_shared<TablesOf<IntensityTransform>>(settings);
  const BrightnessMode mode = settings.lightness ? BrightnessMode::kLightness : BrightnessMode::kValue;
  return std::make_shared<TablesOf<ValueLightnessTransform>>(settings, mode);
}

}  // namespace tinct::frei0r
