#include "flow/ScoreFX.h"

#include "platform/Time.h"

namespace hm {

void ScoreFX::Start() {
  if (thisT) initScale_ = thisT->localScale();
}

void ScoreFX::Update() {
  if (!thisT) return;
  // Unscaled: the pulse keeps its pace whatever the game speed.
  thisT->SetLocalScale(Mathf::Lerp(thisT->localScale(), initScale_, scaleSpeed * Time::unscaledDeltaTime()));
}

void ScoreFX::ScaleUp(Vec3 amount) {
  if (thisT) thisT->SetLocalScale(initScale_ + amount);
}

}  // namespace hm
