#include "fx/AlphaBlink.h"

#include "flow/MenuPanel.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"

namespace hm {

void AlphaBlink::Update() {
  if (!canvasGroup) return;
  if (MenuPanel::instance && MenuPanel::instance->bonusWindow && MenuPanel::instance->bonusWindow->activeSelf()) return;
  time_ += scene().clock().deltaTime * blinkSpeed;
  canvasGroup->alpha = Mathf::PingPong(time_, 1);
}

void AlphaBlink::RemapReferences(const CloneMap& map) { canvasGroup.Remap(map); }

}  // namespace hm
