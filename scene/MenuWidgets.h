// The small builders the menu, the quit dialog and the shop lay out their UI with: rects placed in their
// parent, labels, gold buttons, groups. Reference units, y down from the parent's top-left corner.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace hm {

class GameObject;
class Scene;
class UIGroup;
class UIRect;
class UIText;

namespace MenuWidgets {

/// The menu's text colours: plain, and for hints and notes.
inline constexpr Rgba kText{0.96f, 0.94f, 0.90f, 1};
inline constexpr Rgba kMuted{0.75f, 0.78f, 0.86f, 1};

/// A rect filling its parent.
UIRect& Fill(GameObject& o);
/// A rect of `size` whose top-left corner is `at` from the parent's top-left corner (y down).
UIRect& Place(GameObject& o, Vec2 at, Vec2 size);
/// A rect of `size` centred in the parent.
UIRect& Centre(GameObject& o, Vec2 size);
/// A label that never takes a press from the button under it.
UIText& Label(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size, std::string text,
              float fontSize, Rgba color = kText);
/// How much a pressed button shrinks, about its middle, before it eases back.
inline constexpr Vec3 kPressScale{-0.1f, -0.1f, 0};
/// Gives the button on `o` the game's press: a shrink on the finger's touch that eases back.
void PressFeedback(GameObject& o);
/// A gold button; a click runs `actions` in order, a press shows (PressFeedback). Its content is the
/// caller's; it turns and scales about its middle.
GameObject& Button(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size,
                   std::vector<std::function<void()>> actions);
/// A gold button with a dark label filling it.
GameObject& Button(Scene& scene, GameObject& parent, std::string name, Vec2 at, Vec2 size, std::string label,
                   float fontSize, std::vector<std::function<void()>> actions);
/// A group at `alpha`, taking input (and blocking the pointer) only when `on`.
UIGroup& Group(GameObject& o, float alpha, bool on);

}  // namespace MenuWidgets
}  // namespace hm
