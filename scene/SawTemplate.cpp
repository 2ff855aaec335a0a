#include "scene/ObstacleTemplates.h"

#include "platform/Scene.h"
#include "scene/GameScene.h"

namespace hm {

Obstacle BuildSawTemplate(Scene&, const GameTuning&) { return {}; }

}  // namespace hm
