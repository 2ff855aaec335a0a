#include "scene/ShopScene.h"

#include <functional>
#include <string>
#include <vector>

#include "flow/FadeOut.h"
#include "flow/MenuPanel.h"
#include "fx/Arrow.h"
#include "fx/GameArt.h"
#include "fx/SoundBank.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIText.h"
#include "scene/MenuWidgets.h"
#include "services/AdsController.h"
#include "shop/ScrollDetector.h"
#include "shop/Shop.h"
#include "shop/ShopBox.h"

namespace hm {

using namespace MenuWidgets;

namespace {

using ShopLayoutValues::kItem;
using ShopLayoutValues::kStrip;

/// The look of one box in the carousel: the box's own art, its number, and the flash of a new paint.
UIRect& BuildItemTemplate(Scene& scene) {
  GameObject& item = scene.CreateObject("ShopItem", &scene.TemplateRoot());
  UIRect& rect = item.AddComponent<UIRect>();
  rect.sizeDelta = kItem;
  item.AddComponent<UIGroup>();  // the shop fades items out at the strip's ends
  ShopBox& look = item.AddComponent<ShopBox>();
  GameObject& body = scene.CreateObject("ShopItemBody", &item);
  Fill(body);
  UIImage& bodyImage = body.AddComponent<UIImage>();
  bodyImage.sprite = &GameArt::BoxBody();
  GameObject& detail = scene.CreateObject("ShopItemDetail", &item);
  Fill(detail);
  detail.AddComponent<UIImage>().sprite = &GameArt::BoxDetail();
  UIText& numberText = Label(scene, item, "ShopItemNumber", {10, 40}, {70, 44}, "0", 30, GameArt::kInk);
  // A gold padlock over the number of a locked box: a shackle of three bars on a body.
  GameObject& lock = scene.CreateObject("ShopItemLock", &item);
  Fill(lock);
  const struct {
    const char* name;
    Vec2 at, size;
  } kLockParts[] = {{"LockShackleLeft", {32, 4}, {6, 16}},
                    {"LockShackleRight", {52, 4}, {6, 16}},
                    {"LockShackleTop", {32, 0}, {26, 6}},
                    {"LockBody", {26, 16}, {38, 26}}};
  for (const auto& part : kLockParts) {
    GameObject& o = scene.CreateObject(part.name, &lock);
    Place(o, part.at, part.size);
    UIImage& image = o.AddComponent<UIImage>();
    image.color = GameArt::kGold;
    image.raycastTarget = false;
  }
  lock.SetActive(false);
  GameObject& flash = scene.CreateObject("ShopItemFlash", &item);
  UIRect& flashRect = Fill(flash);
  flashRect.sizeDelta = {24, 24};  // a rim of light around the box
  UIGroup& flashGroup = flash.AddComponent<UIGroup>();
  flashGroup.alpha = 0;
  flashGroup.interactable = false;
  flashGroup.blocksRaycasts = false;
  UIImage& flashImage = flash.AddComponent<UIImage>();
  flashImage.raycastTarget = false;
  look.boxSprites = {&bodyImage};
  look.coinsHud = &numberText;
  look.lockMark = &lock;
  look.paintEffect = &flashImage;
  look.paintCanvas = &flashGroup;
  look.paintDuration = 1.5f;
  look.blinkSpeed = 10;
  look.blinkGrow = 3.5f;
  look.effectDuration = 0.15f;
  return rect;
}

}  // namespace

Shop& BuildShop(Scene& scene, GameObject& shopObject, MenuPanel& menu) {
  // Three sources: the paint's sound, the paint button's click, the coin counter's tick.
  shopObject.AddComponent<AudioSource>();
  shopObject.AddComponent<AudioSource>();
  shopObject.AddComponent<AudioSource>();
  Shop& shop = shopObject.AddComponent<Shop>();
  // The spray of a box being painted, and the paint button's own click (the menu's, at its level).
  const SoundBank& sounds = SoundBank::Get();
  shop.paintSFX = {&sounds.paint, 0.8f, 1};
  shop.paintClick = {&sounds.click, 1, 1};
  shop.countSFX = {&sounds.count, 0.6f, 1};

  // The strip: a drag anywhere on it scrolls the carousel.
  GameObject& strip = scene.CreateObject("ShopStrip", &shopObject);
  Place(strip, {0, 0}, kStrip);
  strip.AddComponent<UIImage>().color = {0.12f, 0.14f, 0.21f, 0.8f};
  UIScrollView& scroll = strip.AddComponent<UIScrollView>();
  ScrollDetector& detector = strip.AddComponent<ScrollDetector>();
  GameObject& content = scene.CreateObject("ShopContent", &strip);
  UIRect& contentRect = content.AddComponent<UIRect>();
  contentRect.sizeDelta = {0, 0};
  contentRect.SetAnchoredPosition({0, -0.5f * kItem.y});  // items stand half their height up: centred
  scroll.content = &contentRect;
  // Under the right-hand neighbour, a hint that the strip moves: it slides right and starts again.
  UIText& swipe = Label(scene, strip, "SwipeHint", {236, 118}, {30, 30}, ">", 26, kMuted);
  Arrow& swipeArrow = swipe.gameObject().AddComponent<Arrow>();
  swipeArrow.offset = {24, 0};
  swipeArrow.speed = 40;
  swipeArrow.delay = 0.4f;

  const float x = kStrip.x + 10, w = 520 - x;
  UIText& gems = Label(scene, shopObject, "Gems", {x, 0}, {w, 36}, "GEMS: 0", 26, GameArt::kGold);
  auto click = [&menu] { menu.Click(); };
  const Vec2 at{x, 44}, size{w, 56};
  GameObject& paint = Button(scene, shopObject, "PaintBtn", at, size,
                             {[&shop] { shop.PaintClick(); }, [&shop] { shop.PaintBox(); }});
  Label(scene, paint, "PaintBtnLabel", {8, 0}, {112, 56}, "PAINT", 28, GameArt::kInk);
  UIText& cost = Label(scene, paint, "PaintCost", {122, 0}, {80, 56}, "255", 28, GameArt::kInk);
  GameObject& select = Button(scene, shopObject, "SelectBtn", at, size, {click, [&shop] { shop.SelectBox(); }});
  Label(scene, select, "SelectBtnLabel", {0, 0}, size, "WEAR", 30, GameArt::kInk);
  GameObject& unlock = Button(scene, shopObject, "UnlockBtn", at, size, {click, [] {
                                if (AdsController::instance) AdsController::instance->ExtraBoxAd();
                              }});
  Label(scene, unlock, "UnlockBtnLabel", {0, 0}, size, "UNLOCK", 30, GameArt::kInk);
  UIText& info = Label(scene, shopObject, "UnlockInfo", at, size, "LOCKED: NO VIDEO\nTO UNLOCK IT YET", 20, kMuted);
  UIText& worn = Label(scene, shopObject, "WornMark", {x, 108}, {100, 40}, "WORN", 26, GameArt::kGold);
  UIText& popup = Label(scene, shopObject, "IncreasePopup", {x + 105, 108}, {w - 105, 40}, "+0", 26, GameArt::kGold);
  UIGroup& popupGroup = popup.gameObject().AddComponent<UIGroup>();
  popupGroup.interactable = false;
  popupGroup.blocksRaycasts = false;
  FadeOut& popupFade = popup.gameObject().AddComponent<FadeOut>();
  popupFade.canvasGroup = &popupGroup;
  popupFade.startAlpha = 0;
  popupFade.speed = 1.5f;
  for (GameObject* o : {&paint, &select, &unlock, &info.gameObject(), &worn.gameObject()}) o->SetActive(false);

  shop.boxShop.itemTemplate = &BuildItemTemplate(scene);
  shop.boxShop.horizontalOffset = 25;
  shop.boxShop.content = &contentRect;
  shop.boxShop.snapSpeed = 15;
  shop.boxShop.scaleFactor = 1;
  shop.boxShop.scaleSpeed = 20;
  shop.boxShop.itemCost = 255;
  shop.boxShop.panel = &detector;
  // A centred box and its neighbours (0.6 of their size, 115 away) fit the strip; the next ones fade
  // out before they reach the buttons.
  shop.boxShop.visibleHalfWidth = 170;
  shop.boxShop.fadeWidth = 55;
  shop.unlockBtn = &unlock;
  shop.unlockInfo = &info.gameObject();
  shop.paintBtn = &paint;
  shop.selectBtn = &select;
  shop.selectIcon = &worn.gameObject();
  shop.coins_info = &gems;
  shop.cost_info = &cost;
  shop.increase_popup = &popup;
  shop.increaseFade = &popupFade;
  return shop;
}

}  // namespace hm
