// The ghost: a see-through box that plays a recorded run beside the player's, tick for tick from the
// start of each run, and the HUD's line saying how many stairs the player leads or trails it by. It only
// shows what was worked out before the scene was built (GhostTrack): it has no body, touches nothing,
// draws from no random source, and is UI to the scene's hash, so a run goes the same with it or without.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class UIImage;
class UIText;

/// One tick of the raced run: where its box was drawn and its score then. 12 bytes, so a 10-minute run
/// (36,000 ticks) costs 432 KB.
struct GhostPose {
  float x = 0, y = 0;
  int16_t rotation = 0;  ///< tenths of a degree, -180..180
  uint16_t score = 0;
};
static_assert(sizeof(GhostPose) == 12);

struct GhostTrack {
  /// The most ticks kept: an hour of a run (about 2.6 MB); a longer run's ghost stops there.
  static constexpr size_t kMaxTicks = 60 * 60 * 60;
  float mode = 0;  ///< the mode the raced run was played in: a ghost races only runs of its mode
  std::vector<GhostPose> poses;
};

class GhostBox : public Behaviour<GhostBox> {
 public:
  /// The run raced in this process, set before the scene is built; null races none.
  static const GhostTrack* track;

  /// The see-through box (on a world canvas of its own, at the ghost's pose) and the HUD's line.
  Ref<GameObject> body;
  UIImage* look = nullptr;
  UIText* lead = nullptr;
  /// The box's see-through colour's alpha, while the ghost's run goes on.
  float alpha = 0.4f;

  void Update() override;

  /// The HUD's words for a lead of `stairs` (negative: behind).
  static std::string LeadText(int stairs);

 private:
  int tick_ = 0;
  int restartsSeen_ = -1;
  int shownLead_ = INT32_MIN;
  bool shownOn_ = true;
};

}  // namespace hm
