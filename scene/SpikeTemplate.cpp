#include "scene/ObstacleTemplates.h"

#include "platform/Scene.h"
#include "scene/GameScene.h"

namespace hm {

Obstacle BuildSpikeTemplate(Scene&, const GameTuning&) { return {}; }

}  // namespace hm
