// The box's coloured sprites, recoloured when a box is worn or painted in the shop.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class SpriteRenderer;
class UIText;

class PlayerBox : public Behaviour<PlayerBox> {
 public:
  static PlayerBox* instance;

  /// The box's coloured parts.
  std::vector<Ref<SpriteRenderer>> boxSprites;
  /// The coins label on the box, painted to contrast with it.
  Ref<UIText> coinsHud;
  /// The worn box's colour, painted on the first frame so the mask captures its sprites from the start.
  Rgba color{1, 1, 1, 1};

  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

  /// Paints the box, then lets the mask capture the new colours.
  void SetColor(Rgba paint);
};

}  // namespace hm
