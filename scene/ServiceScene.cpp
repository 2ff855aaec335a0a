/*
 * Builds the objects behind the games service and the share offer. The catalogue and the Services
 * component take their leaderboard and achievement ids from the same AppConfig constants, so the
 * two stay in step. The share dialog hangs under the object carrying ShareManager, which is handed
 * the dialog and its group once they are built.
 */
#include "scene/ServiceScene.h"

#include "flow/MenuPanel.h"
#include "fx/GameArt.h"
#include "fx/PromoArt.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "scene/MenuScene.h"
#include "scene/MenuWidgets.h"
#include "services/Services.h"
#include "services/ShareManager.h"

namespace hm {

using namespace MenuWidgets;

GamesCatalogue AppConfig::Catalogue() {
  GamesCatalogue c;
  c.leaderboards = {{kClassicLeaderboard, "CLASSIC"}, {kHardcoreLeaderboard, "HARDCORE"}};
  c.achievements = {
      {kClassic100Achievement, "CLASSIC 100", "Score 100 in classic mode"},
      {kHardcore100Achievement, "HARDCORE 100", "Score 100 in hardcore mode"},
      {kRiftAchievement, "INTO THE RIFT", "Slip into a crack narrower than the box"},
  };
  return c;
}

Services& BuildServices(Scene& scene) {
  Services& s = scene.CreateObject("Services").AddComponent<Services>();
  s.classicLeaderboard = AppConfig::kClassicLeaderboard;
  s.hardcoreLeaderboard = AppConfig::kHardcoreLeaderboard;
  s.riftAchievement = AppConfig::kRiftAchievement;
  s.classic100Achievement = AppConfig::kClassic100Achievement;
  s.hardcore100Achievement = AppConfig::kHardcore100Achievement;
  s.packageId = AppConfig::kPackageId;
  return s;
}

ShareManager& BuildShareDialog(Scene& scene, GameObject& canvas) {
  // The component sits on the holder, not on the dialog, so switching the dialog off leaves
  // ShareManager on.
  GameObject& holder = scene.CreateObject("ShareManager", &canvas);
  ShareManager& share = holder.AddComponent<ShareManager>();
  share.promoImage = &PromoArt::Png;  // painted at the first share of it, not at every start
  share.shareText = AppConfig::kShareText;

  // The offer over the frozen run: a dimmed screen that keeps presses to itself, and a card.
  GameObject& dialog = scene.CreateObject("ShareDialogue", &holder);
  Fill(dialog);
  dialog.AddComponent<UIImage>().color = MenuLayout::kBackdrop;
  // Opaque and taking input from the start: until the offer is made, the inactive object hides it,
  // not the group.
  UIGroup& group = Group(dialog, 1, true);
  GameObject& card = scene.CreateObject("ShareCard", &dialog);
  Centre(card, {540, 400});
  card.AddComponent<UIImage>().color = MenuLayout::kCard;
  Label(scene, card, "ShareTitle", {20, 30}, {500, 110}, "NEW RECORD!", 60, GameArt::kGold);
  Label(scene, card, "ShareText", {20, 150}, {500, 90}, "SHARE A PICTURE\nOF THIS MOMENT?", 34);
  // The menu is looked up at each press, not captured, so the dialog can be built before the menu;
  // with no menu this step does nothing.
  auto click = [] {
    if (MenuPanel::instance) MenuPanel::instance->Click();
  };
  // The two buttons span 30 to 260 and 280 to 510, leaving 30 free at either side of the 540 card.
  Button(scene, card, "ShareButton", {30, 280}, {230, 90}, "SHARE", 40, {click, [&share] { share.ShareScreenshot(); }});
  Button(scene, card, "ShareCancel", {280, 280}, {230, 90}, "NO THANKS", 32, {click, [&share] { share.CancelShare(); }});
  dialog.SetActive(false);
  share.shareDialogue = &dialog;
  share.dialogueGroup = &group;
  return share;
}

}  // namespace hm
