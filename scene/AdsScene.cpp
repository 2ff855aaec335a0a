#include "scene/AdsScene.h"

#include "flow/MenuPanel.h"
#include "fx/GameArt.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIText.h"
#include "scene/MenuScene.h"
#include "scene/MenuWidgets.h"
#include "services/AdsController.h"

namespace hm {

using namespace MenuWidgets;

namespace {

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
  UIText& info = Label(scene, *card, "CoinsInfo", {20, 20}, {500, 110}, "Whatch video to get X3 Bonus?", 34);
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

}  // namespace hm
