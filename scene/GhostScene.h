// The ghost raced beside the box (GhostBox), when this process races one.
#pragma once

namespace hm {

class GameObject;
class Scene;
struct GameTuning;

/// The see-through box on a world canvas of its own, and its lead line on the HUD's canvas `hud`, below
/// the score. Built last, so the ghost reads a tick's restart in that same tick.
void BuildGhost(Scene& scene, GameObject& hud, const GameTuning& t);

}  // namespace hm
