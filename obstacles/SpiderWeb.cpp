#include "obstacles/SpiderWeb.h"

#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/render/PolylineRenderer.h"

namespace hm {

void SpiderWeb::RemapReferences(const CloneMap& map) {
  web.Remap(map);
  thisT.Remap(map);
  spiderT.Remap(map);
}

// Room for the thread's two points when the copy is made, not at its first frame.
void SpiderWeb::Awake() {
  if (web) web->Reserve(webPos_.size());
}

void SpiderWeb::Update() {
  if (!web || !thisT || !spiderT) return;
  webPos_[0] = thisT->position() + topOffset;
  targetPos_ = spiderT->position() + botOffset;
  // A zero-length line draws nothing: the thread is gone while the spider is up at its anchor.
  webPos_[1] = targetPos_.y < thisT->position().y ? targetPos_ : webPos_[0];
  web->SetPositions(webPos_);
}

}  // namespace hm
