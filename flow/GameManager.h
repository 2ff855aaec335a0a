// The singleton that owns the run: game speed and frame rate, the game mode, and (as the game grows)
// the score, the end of a run and the restart in place.
#pragma once

#include <string_view>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class GameManager : public Behaviour<GameManager> {
 public:
  static GameManager* instance;
  /// 0 = classic, 1 = hardcore. Loaded from the preference store by the mode selector.
  static float gameMode;
  /// The next free sorting order for spider visuals (two per spider); back to 5 at every restart.
  static int spriteIndex;

  /// Written into the global time scale every frame; also the divisor of Core's unscaled clocks.
  float gameSpeed = 1;
  /// The frame rate asked of the platform on the first frame.
  int frameRate = 30;
  /// The player's box; its position on the first frame becomes the spawn position.
  Ref<Transform> player;
  /// The run has ended.
  bool gameOver = false;
  /// The end-of-run menu is showing.
  bool menu = false;
  /// Bounds of the ad interval `range`.
  IntRange adRange;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Reads the hardcore-unlock flag: unlocked only when "hardmode" exists and holds exactly 1.
  void LoadMode();
  bool ModeUnlocked() const { return modeUnlocked_; }
  void UnlockHardkMode();

  std::string_view scoreKey() const { return scoreKey_; }
  Vec3 spawnPos() const { return spawnPos_; }
  int range() const { return range_; }

 private:
  std::string_view scoreKey_;
  Vec3 spawnPos_{};
  int range_ = 0;
  bool modeUnlocked_ = false;
};

}  // namespace hm
