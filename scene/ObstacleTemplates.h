// Hardcore mode's obstacle templates, one builder per kind, each in its own source file beside this one.
// A builder makes its kind's template objects under the scene's template root (inactive, so a template
// never runs; the generator's copies do) with every tuning value set, and returns the generator's record
// for the kind: the templates and the clearance the generator spaces that kind with.
#pragma once

#include "core/Records.h"

namespace hm {

class GameObject;
class Scene;
struct GameTuning;

Obstacle BuildSawTemplate(Scene& scene, const GameTuning& t);
Obstacle BuildDogTemplate(Scene& scene, const GameTuning& t);
Obstacle BuildSpikeTemplate(Scene& scene, const GameTuning& t);
Obstacle BuildFistTemplate(Scene& scene, const GameTuning& t);
Obstacle BuildTapTemplate(Scene& scene, const GameTuning& t);
/// Several spider templates, taken in turn by the generator.
Obstacle BuildSpiderTemplates(Scene& scene, const GameTuning& t);
/// The full-screen water overlay (`WaterEffect`), on the HUD canvas `canvas`.
void BuildWaterOverlay(Scene& scene, GameObject& canvas);

}  // namespace hm
