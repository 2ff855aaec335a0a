// One box of the shop's carousel as the player sees it: its colour, its number, and the animation of a
// paint purchase (the colours cycle faster and faster, then the bought colour flashes in).
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;
class UIImage;
class UIText;

class ShopBox : public Behaviour<ShopBox> {
 public:
  /// Seconds of colour cycling before the bought colour shows.
  float paintDuration = 1.5f;
  /// Top speed of the cycling, and how fast it gets there (per second).
  float blinkSpeed = 10;
  float blinkGrow = 3.5f;
  /// The images that make up the box.
  std::vector<Ref<UIImage>> boxSprites;
  /// The number on the box.
  Ref<UIText> coinsHud;
  /// The flash tinted with the new colour, and the group whose alpha is its strength.
  Ref<UIImage> paintEffect;
  Ref<UIGroup> paintCanvas;
  /// Seconds the flash stays full before it fades.
  float effectDuration = 0.15f;
  /// Shown on a locked box (a padlock), which is also drawn in `lockedTint` instead of its colour, so it
  /// never looks like a white box that is already unlocked.
  Ref<GameObject> lockMark;
  Rgba lockedTint{0.36f, 0.39f, 0.47f, 1};

  void Update() override;
  void RemapReferences(const CloneMap& map) override;

  /// The box's look: `color` on every image, `index` on the box in a colour that reads on it (the
  /// inverted one where that stands out).
  void SetColor(int index, Rgba color);
  /// Locked: the padlock and the locked tint; unlocked: the box's own colour again.
  void SetLocked(bool locked);
  bool locked() const { return locked_; }
  /// Starts the paint animation that ends on `color`.
  void StartPaint(Rgba color);
  bool painting() const { return paint_; }

 private:
  void Tint(Rgba color);
  float hue_ = 0, s_ = 0, v_ = 0;
  bool paint_ = false;
  float paintTime_ = 0;
  float endPaintTime_ = 0;
  Rgba random_color_{1, 1, 1, 1};
  float blinkAmount_ = 0;
  Rgba color_{1, 1, 1, 1};
  bool locked_ = false;
};

}  // namespace hm
