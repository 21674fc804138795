#include "frei0r/settings_transform.h"

#include "core/transform.h"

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

class CoreTransform final : public SettingsTransform {
 public:
  CoreTransform(const Settings& s, tinct::Model model)
      : SettingsTransform(s), transform(MakeTransform(model, ArgumentsOf(s))) {}
  void Process(const FrameView& frame) const override { transform->Process(frame); }

 private:
  const std::unique_ptr<const Transform> transform;
};

}  // namespace

std::shared_ptr<const SettingsTransform> MakeSettingsTransform(Effect effect,
                                                               const Settings& settings) {
  if (effect == Effect::kTinctivo)
    return std::make_shared<CoreTransform>(settings, tinct::Model::kIntensity);
  return std::make_shared<CoreTransform>(
      settings, settings.lightness ? tinct::Model::kLightness : tinct::Model::kValue);
}

}  // namespace tinct::frei0r
