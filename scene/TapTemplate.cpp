#include "scene/ObstacleTemplates.h"

#include "platform/Scene.h"
#include "scene/GameScene.h"

namespace hm {

Obstacle BuildTapTemplate(Scene&, const GameTuning&) { return {}; }

void BuildWaterOverlay(Scene&, GameObject&) {}

}  // namespace hm
