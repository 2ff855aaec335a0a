/*
 * Replays a recording inside a ReplaySandbox and samples the player's drawn position, rotation and
 * score in the callback it hands to ReplayRun.
 */
#include "apps/GhostRun.h"

#include <algorithm>
#include <cmath>

#include "apps/ReplaySandbox.h"
#include "apps/headless/HeadlessRun.h"
#include "flow/GameManager.h"
#include "platform/Scene.h"
#include "player/Player.h"

namespace hm {

void MakeGhostTrack(const InputScript& script, GhostTrack& track) {
  track.mode = script.mode;
  track.poses.clear();
  // A longer run is raced for its first hour: the rest of it is never replayed.
  InputScript kept = script;
  if (script.FrameCount() > GhostTrack::kMaxTicks) {
    kept.ClearFrames();
    InputScript::Cursor cursor(script);
    InputFrame in;
    for (size_t i = 0; i < GhostTrack::kMaxTicks && cursor.Next(in); ++i) kept.Append(in);
  }
  track.poses.reserve(static_cast<size_t>(kept.FrameCount()));
  // Must outlive the replay below, which would otherwise run on the app's own preferences and
  // services.
  ReplaySandbox sandbox(kept);
  ReplayRun(kept, {}, [&track](const Scene&, int) {
    const Transform& box = Player::instance->transform();
    const Vec3 p = box.drawnPosition();
    // remainder brings the angle into -180 to 180, so tenths of a degree fit an int16_t: 270
    // becomes -90 and is stored as -900.
    float degrees = std::remainder(box.drawnRotation(), 360.0f);
    GhostPose pose;
    pose.x = p.x;
    pose.y = p.y;
    pose.rotation = static_cast<int16_t>(std::lround(std::clamp(degrees, -180.0f, 180.0f) * 10.0f));
    pose.score = static_cast<uint16_t>(std::clamp(GameManager::instance->GetScore(), 0, 65535));
    track.poses.push_back(pose);
  });
}

}  // namespace hm
