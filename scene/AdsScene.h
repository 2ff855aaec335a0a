// The rewarded videos' side of the scene: the controller with its two offers over the frozen run, and the
// full-screen break the game's own ad provider draws while it shows a video.
#pragma once

namespace hm {

class AdBreak;
class AdsController;
class GameObject;
class Scene;

/// The controller and its continue and coin-bonus offers, as children of `canvas` (over what is there).
AdsController& BuildAdOffers(Scene& scene, GameObject& canvas);
/// The break drawn while the game's own ad service shows a video, over everything else in `canvas`.
AdBreak& BuildAdBreak(Scene& scene, GameObject& canvas);

}  // namespace hm
