// The game's look, drawn from vector shapes instead of an artist's bitmaps: flat colours, soft corners,
// dark outlines only where they help a small screen read the shape. Each sprite is tessellated once, on
// first use, and lives for the whole program. Sizes are in world units: the box is 1 x 1, centred on its
// object; the head's centre is its object's origin.
#pragma once

#include <array>

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class GameArt {
 public:
  GameArt() = delete;

  /// The box's coloured part: white, so the renderer's colour (PlayerBox) is the box colour.
  static const Sprite& BoxBody();
  /// Flaps, seams and shading over the body: dark and translucent, so they suit any box colour.
  static const Sprite& BoxDetail();
  /// The cat's head, drawn behind the box so it ducks into it.
  static const Sprite& CatHead();
  /// A coin, about 0.4 across.
  static const Sprite& Coin();
  /// A small disc for particles (1 across: particle effects scale it to their size).
  static const Sprite& Dot();
  /// The sun in the sky, 1.5 across with its rays: white, coloured by the renderer.
  static const Sprite& Sun();
  /// A unit square, centred (masks, placeholders).
  static const Sprite& Square();
  /// The sprites of the first screen (the sky's sun, the box and the cat's head), in the order it draws
  /// them: an app can have them baked while its window opens.
  static std::array<const Sprite*, 4> FirstScreen();

  // Colours of the look.
  static constexpr Rgba kSky{0.17f, 0.21f, 0.31f, 1};
  static constexpr Rgba kStairs{0.93f, 0.90f, 0.84f, 1};
  static constexpr Rgba kCardboard{0.86f, 0.62f, 0.38f, 1};
  static constexpr Rgba kInk{0.10f, 0.09f, 0.12f, 1};
  static constexpr Rgba kGold{0.98f, 0.78f, 0.22f, 1};
  /// Line width of the staircase, world units.
  static constexpr float kStairWidth = 0.08f;
};

}  // namespace hm
