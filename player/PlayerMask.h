// The sorting orders, colours and mask mode of the box's sprites: raised in normal play, low and black
// in the rift, visible only outside masks while the spider holds the box.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class GameObject;
class SpriteRenderer;

class PlayerMask : public Behaviour<PlayerMask> {
 public:
  static PlayerMask* instance;

  /// The coins label; hidden while the box is masked.
  Ref<GameObject> coinsHud;
  /// Every sprite of the box and the cat.
  std::vector<Ref<SpriteRenderer>> playerSprites;

  void Start() override;
  void OnDestroy() override;

  /// Captures the sprites' current orders and colours as the initial ones.
  void LoadSorting();
  void DecreaseLayer();
  void EnableMask(bool enable);
  void Rift(bool enable);

  const std::vector<int>& initOrder() const { return initOrder_; }

 private:
  void IncreaseLayer();
  std::vector<int> initOrder_, targetOrder_, riftOrder_;
  std::vector<Rgba> initColors_;
};

}  // namespace hm
