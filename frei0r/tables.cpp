/*
 * Puts a core transform behind the Tables interface: BuildTables picks the core's model, and the
 * object it returns makes its transform once, on construction, then passes frames to it.
 */
#include "frei0r/tables.h"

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

class TablesOf final : public Tables {
 public:
  TablesOf(const Settings& s, tinct::Model model)
      : Tables(s), transform(MakeTransform(model, ArgumentsOf(s))) {}
  void Process(const FrameView& frame) const override { transform->Process(frame); }

 private:
  const std::unique_ptr<const Transform> transform;
};

}  // namespace

std::shared_ptr<const Tables> BuildTables(Model model, const Settings& settings) {
  if (model == Model::kTinctivo)
    return std::make_shared<TablesOf>(settings, tinct::Model::kIntensity);
  // Tinctessa needs no branch of its own, because SettingsFor has already set lightness for it.
  return std::make_shared<TablesOf>(
      settings, settings.lightness ? tinct::Model::kLightness : tinct::Model::kValue);
}

}  // namespace tinct::frei0r
