#include "scene/AdsScene.h"

#include <string>

#include "flow/MenuPanel.h"
#include "fx/GameArt.h"
#include "fx/SoundBank.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/MenuScene.h"
#include "scene/MenuWidgets.h"
#include "services/AdBreak.h"
#include "services/AdsController.h"

namespace hm {

using namespace MenuWidgets;

namespace {

// Without a menu panel the press is simply silent; the button's other action does not depend on
// it.
void Click() {
  if (MenuPanel::instance) MenuPanel::instance->Click();
}

/// A dialog over the whole screen: a dimmed backdrop that keeps presses to itself, and the card.
GameObject& Dialog(Scene& scene, GameObject& parent, const char* name, GameObject*& card) {
  GameObject& panel = scene.CreateObject(name, &parent);
  Fill(panel);
  panel.AddComponent<UIImage>().color = MenuLayout::kBackdrop;
  GameObject& box = scene.CreateObject(std::string(name) + "Card", &panel);
  Centre(box, MenuLayout::kDialog);
  box.AddComponent<UIImage>().color = MenuLayout::kCard;
  card = &box;
  // Hidden before the caller fills the card, so whatever is added to it later stays out of sight
  // until the panel is activated.
  panel.SetActive(false);
  return panel;
}

}  // namespace

AdsController& BuildAdOffers(Scene& scene, GameObject& canvas) {
  GameObject& holder = scene.CreateObject("AdsController", &canvas);
  AdsController& ads = holder.AddComponent<AdsController>();
  ads.continues = {1, 0};

  GameObject* card = nullptr;
  GameObject& cont = Dialog(scene, holder, "ContinueDialogue", card);
  Label(scene, *card, "ContinueTitle", {20, 30}, {500, 150}, "WATCH A VIDEO\nTO PLAY ON?", 40);
  Button(scene, *card, "ContinueWatch", {40, 220}, {220, 90}, "WATCH", 36,
         {Click, [&ads] { ads.CountinueAd(); }});
  Button(scene, *card, "ContinueNo", {280, 220}, {220, 90}, "NO", 36,
         {Click, [&ads] { ads.HideContinueDialogue(); }});

  GameObject& coins = Dialog(scene, holder, "CoinsDialogue", card);
  UIText& info = Label(scene, *card, "CoinsInfo", {10, 20}, {520, 110}, "Watch video to get X3 Bonus?", 32);
  UIText& bonus = Label(scene, *card, "CoinsBonus", {20, 130}, {500, 70}, "+0", 52, GameArt::kGold);
  Button(scene, *card, "CoinsWatch", {40, 220}, {220, 90}, "WATCH", 36, {Click, [&ads] { ads.DoubleCoinsAd(); }});
  Button(scene, *card, "CoinsNo", {280, 220}, {220, 90}, "NO", 36,
         {Click, [&ads] { ads.HideCoinsDialogue(true); }});

  ads.continueDialogue = &cont;
  ads.coinsDialogue = &coins;
  ads.coinsInfo = &info;
  ads.coinsBonus = &bonus;
  return ads;
}

AdBreak& BuildAdBreak(Scene& scene, GameObject& canvas) {
  GameObject& holder = scene.CreateObject("AdBreak", &canvas);
  AdBreak& brk = holder.AddComponent<AdBreak>();
  brk.runsWhilePaused = true;
  // The break's tune, at the music's play level.
  brk.source = &holder.AddComponent<AudioSource>();
  brk.tune = {&SoundBank::Get().videoBreak, 0.5f, 1};
  // Opaque over the whole screen: the frozen run stays out of sight and out of reach.
  GameObject& panel = scene.CreateObject("AdBreakPanel", &holder);
  Fill(panel);
  panel.AddComponent<UIImage>().color = GameArt::kSky;
  GameObject& stage = scene.CreateObject("AdBreakStage", &panel);
  Centre(stage, MenuLayout::kColumn);
  Label(scene, stage, "AdBreakTitle", {0, 40}, {560, 90}, "HOLLOWMERE", 64, GameArt::kGold);
  Label(scene, stage, "AdBreakLine", {0, 130}, {560, 50}, "ONE TAP. ONE HOP. ONE MORE STAIR.", 26, kMuted);
  // A short flight of the game's stairs, a light line climbing to the right, that the box hops up one
  // stair at a time; the coin waits at the top, beyond where the box lands, so the cat stays in view.
  const float line = 14, rise = 50, run = 160, top0 = 550;
  GameObject& stairs = scene.CreateObject("AdBreakStairs", &stage);
  Place(stairs, {20, top0 - 2 * rise}, {520, 2 * rise + line});
  for (int k = 0; k < 3; ++k) {
    const float y = 2 * rise - k * rise;  // this tread's top in the flight's rect
    GameObject& tread = scene.CreateObject("AdBreakTread" + std::to_string(k), &stairs);
    Place(tread, {k * run, y}, {k == 2 ? 520 - 2 * run : run, line});
    tread.AddComponent<UIImage>().color = GameArt::kStairs;
    if (k == 0) continue;
    GameObject& riser = scene.CreateObject("AdBreakRiser" + std::to_string(k), &stairs);
    Place(riser, {k * run - line / 2, y}, {line, rise + line});
    riser.AddComponent<UIImage>().color = GameArt::kStairs;
  }
  // The box on the lowest tread; the head first, so it stands behind the box as it does in a run.
  GameObject& box = scene.CreateObject("AdBreakBox", &stage);
  UIRect& boxRect = Place(box, {20 + run / 2 - 50, top0 - 100}, {100, 100});
  GameObject& head = scene.CreateObject("AdBreakHead", &box);
  Place(head, {15, -60}, {70, 70});
  head.AddComponent<UIImage>().sprite = &GameArt::CatHead();
  GameObject& body = scene.CreateObject("AdBreakBoxBody", &box);
  Fill(body);
  body.AddComponent<UIImage>().sprite = &GameArt::BoxBody();
  GameObject& detail = scene.CreateObject("AdBreakBoxDetail", &box);
  Fill(detail);
  detail.AddComponent<UIImage>().sprite = &GameArt::BoxDetail();
  GameObject& coin = scene.CreateObject("AdBreakCoin", &stage);
  UIRect& coinRect = Place(coin, {480, top0 - 2 * rise - 55}, {50, 50});
  coinRect.pivot = {0.5f, 0.5f};  // it turns about its middle, not its corner
  coinRect.SetAnchoredPosition(coinRect.anchoredPosition() + Vec2{25, -25});
  coin.AddComponent<UIImage>().sprite = &GameArt::Coin();
  // The countdown, and the skip button of a rewarded video once it may be skipped.
  Label(scene, stage, "AdBreakEndsIn", {0, 580}, {560, 40}, "THE VIDEO ENDS IN", 26, kMuted);
  UIText& countdown = Label(scene, stage, "AdBreakCountdown", {180, 620}, {200, 80}, "5", 64, kText);
  GameObject& skip = Button(scene, panel, "AdBreakSkip", {0, 0}, {200, 80}, "SKIP", 36, {[&brk] { brk.Skip(); }});
  UIRect& skipRect = *skip.GetComponent<UIRect>();
  skipRect.SetAnchors({1, 0}, {1, 0}, {0.5f, 0.5f});
  skipRect.SetAnchoredPosition({-130, 80});  // 30 from the right edge, 40 from the bottom
  skip.SetActive(false);
  panel.SetActive(false);

  brk.panel = &panel;
  brk.countdown = &countdown;
  brk.skipBtn = &skip;
  brk.hopper = &boxRect;
  brk.hopHeight = 110;  // clears the next riser
  brk.hopStep = {run, rise};
  brk.hops = 2;
  brk.coin = &coin.transform();
  return brk;
}

}  // namespace hm
