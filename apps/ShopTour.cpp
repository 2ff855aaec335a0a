/*
 * Turns a walk through the shop into input, one frame per call, with a small state machine. Go
 * sets frame_ back to 0 and Next raises it before the switch, so a step's first call sees frame_
 * at 1. Drag to WaitPaint repeats until painted_ reaches kBoxes, then Wear ends the tour. While
 * the shop or the menu does not exist, calls return empty input and the count stands still.
 */
#include "apps/ShopTour.h"

#include <optional>

#include "flow/MenuPanel.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "shop/Shop.h"

namespace hm {
namespace {

constexpr int kBoxes = 4;
constexpr int kDragFrames = 8;

// The centre in pixels, or nullopt for an object that is null, inactive or without a rect; the
// button steps take that as nothing to press. Layout runs first so the rect is up to date.
std::optional<Vec2> CentreOf(const GameObject* o) {
  if (!o || !o->activeInHierarchy()) return std::nullopt;
  UIEventSystem::LayoutAll();
  const UIRect* r = UIRect::Of(*o);
  if (!r) return std::nullopt;
  return r->toPixels().Apply((r->rectMin() + r->rectMax()) * 0.5f);
}

void Press(InputFrame& in, Vec2 at) {
  in.down = in.held = true;
  in.pointer = at;
}

}  // namespace

InputFrame ShopTour::Next() {
  InputFrame in;
  Shop* shop = Shop::instance;
  MenuPanel* menu = MenuPanel::instance;
  if (!shop || !menu) return in;
  ++frame_;
  switch (step_) {
    case Step::WaitMenu:
      if (menu->shown() && !shop->isLoading && menu->shopCanvas->interactable) Go(Step::Keys);
      break;
    case Step::Keys:  // a frame each: the bonus with a thousand, then two thousand more
      // Frame 1 sends A, frames 2 and 3 send I. The key is set before the step changes, so the
      // third press still goes out.
      in.keys = 1u << static_cast<unsigned>(frame_ == 1 ? Key::A : Key::I);
      if (frame_ == 3) Go(Step::Drag);
      break;
    case Step::Drag: {
      // One box on: the strip moves left by an item and a gap, from its middle.
      if (frame_ == 1) {
        const GameObject* stripObject = Scene::Current().Find("ShopStrip");
        std::optional<Vec2> c = CentreOf(stripObject);
        if (!c) return in;
        const Affine2& m = UIRect::Of(*stripObject)->toPixels();
        // Subtracting the mapped origin cancels the translation and leaves the scale. At 1.5
        // pixels per unit, an item 200 wide with a gap of 40 gives a step of 360 pixels.
        const float pixelsPerUnit = m.Apply({1, 0}).x - m.Apply({0, 0}).x;
        const float step = (shop->boxShop.itemTemplate->sizeDelta.x + shop->boxShop.horizontalOffset) * pixelsPerUnit;
        from_ = *c;
        to_ = {c->x - step, c->y};
        Press(in, from_);
      } else if (frame_ <= kDragFrames + 1) {
        // Runs from 1/8 on frame 2 to 8/8 on frame 9, so the pointer is already at to_ when frame
        // 10 lifts it.
        const float t = static_cast<float>(frame_ - 1) / kDragFrames;
        in.held = true;
        in.pointer = from_ + (to_ - from_) * t;
      } else {
        in.up = true;
        in.pointer = to_;
        Go(Step::Settle);
      }
      break;
    }
    case Step::Settle:
      if (frame_ >= 40) Go(Step::WaitCoins);
      break;
    case Step::WaitCoins:
      if (shop->CoinsAmount() >= shop->boxShop.itemCost) Go(Step::Paint);
      break;
    case Step::Paint: {
      std::optional<Vec2> at = CentreOf(shop->paintBtn.get());
      if (!at) {  // nothing to paint here
        Go(Step::Wear);
        break;
      }
      if (frame_ == 1) Press(in, *at);
      else {
        in.up = true;
        in.pointer = *at;
        Go(Step::WaitPaint);
      }
      break;
    }
    case Step::WaitPaint:
      // The press was let go only one call ago, so isPainting may not be set yet; the first two
      // frames never count as finished.
      if (!shop->isPainting && frame_ > 2) {
        ++painted_;
        Go(painted_ < kBoxes ? Step::Drag : Step::Wear);
      }
      break;
    case Step::Wear: {
      std::optional<Vec2> at = CentreOf(shop->selectBtn.get());
      if (!at) {
        Go(Step::Done);
        break;
      }
      if (frame_ == 1) Press(in, *at);
      else {
        in.up = true;
        in.pointer = *at;
        Go(Step::Done);
      }
      break;
    }
    case Step::Done:
      break;
  }
  return in;
}

}  // namespace hm
