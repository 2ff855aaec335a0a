#include "fx/GhostBox.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"

namespace hm {

const GhostTrack* GhostBox::track = nullptr;

std::string GhostBox::LeadText(int stairs) {
  if (stairs == 0) return "EVEN WITH GHOST";
  return (stairs > 0 ? "GHOST +" : "GHOST -") + std::to_string(stairs > 0 ? stairs : -stairs);
}

void GhostBox::Update() {
  const GameManager* gm = GameManager::instance;
  if (!gm || !track || !body) return;
  // Every run races the ghost from its start: the scene's first, and each restart in place.
  if (gm->restarts() != restartsSeen_) {
    restartsSeen_ = gm->restarts();
    tick_ = 0;
  }
  // A run of the other mode climbs other stairs: the ghost waits until its mode is played again.
  const bool ownMode = GameManager::gameMode == track->mode;
  const std::vector<GhostPose>& poses = track->poses;
  const bool running = ownMode && static_cast<size_t>(tick_) < poses.size();
  if (running) {
    const GhostPose& p = poses[static_cast<size_t>(tick_)];
    body->transform().SetPosition({p.x, p.y, 0});
    body->transform().SetRotation(static_cast<float>(p.rotation) / 10.0f);
  }
  // Its run over, it stays faintly where it ended.
  if (look) look->color.a = running ? alpha : ownMode ? alpha * 0.4f : 0.0f;
  ++tick_;
  // The lead while the player's run is on; the menu has the corner to itself after.
  const bool on = ownMode && !gm->gameOver && !gm->menu && !poses.empty();
  if (!lead) return;
  if (on != shownOn_) {
    shownOn_ = on;
    lead->color.a = on ? 1.0f : 0.0f;
  }
  if (!on) return;
  const GhostPose& now = poses[std::min(static_cast<size_t>(tick_ - 1), poses.size() - 1)];
  const int stairs = gm->GetScore() - static_cast<int>(now.score);
  if (stairs != shownLead_) {
    shownLead_ = stairs;
    lead->text = LeadText(stairs);
  }
}

}  // namespace hm
