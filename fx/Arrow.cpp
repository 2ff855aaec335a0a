/*
 * Steps the rect towards an end point fixed in Start, on unscaled time, so slowing the game does
 * not slow the hint.
 */
#include "fx/Arrow.h"

#include "core/Core.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIRect.h"

namespace hm {

void Arrow::Start() {
  rect_ = gameObject().GetComponent<UIRect>();
  if (!rect_) return;
  startPos_ = rect_->anchoredPosition();
  targerPos_ = startPos_ + offset;
}

void Arrow::Update() {
  if (!rect_) return;
  const Vec2 p = rect_->anchoredPosition();
  // Exact comparison is enough because MoveTowards stops on the target instead of passing it.
  if (p.x != targerPos_.x || p.y != targerPos_.y) {
    rect_->SetAnchoredPosition(Mathf::MoveTowards(p, targerPos_, speed * scene().clock().unscaledDeltaTime));
    return;
  }
  time_ += Core::unscaledDeltaTime();
  // With a delay of 0 the jump comes on the first frame after arrival.
  if (time_ >= delay) {
    time_ = 0;
    rect_->SetAnchoredPosition(startPos_);
  }
}

void Arrow::RemapReferences(const CloneMap& map) { rect_.Remap(map); }

}  // namespace hm
