// A spider's look: idle or holding the box, and a pair of sorting orders of its own, so its hole's mask
// clips this spider and no other.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class Spider;
class SpriteMask;
class SpriteRenderer;
struct Sprite;

class SpiderVisuals : public Behaviour<SpiderVisuals> {
 public:
  Ref<SpriteRenderer> render;
  /// The hole's mask: hides this spider while it is inside.
  Ref<SpriteMask> mask;
  Ref<Spider> spider;
  const Sprite* idle = nullptr;
  /// While it holds the box.
  const Sprite* attack = nullptr;

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
