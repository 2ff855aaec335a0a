#include "scene/MenuScene.h"

#include <functional>
#include <string>
#include <vector>

#include "flow/MenuPanel.h"
#include "flow/ModHud.h"
#include "flow/QuitMenu.h"
#include "fx/AlphaBlink.h"
#include "fx/GameArt.h"
#include "fx/OutlineBlink.h"
#include "fx/SoundBank.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/MenuWidgets.h"
#include "scene/ShopScene.h"
#include "services/Services.h"
#include "shop/Shop.h"

namespace hm {

std::string AppConfig::StorePage(const std::string& packageId) {
  return "https://play.google.com/store/apps/details?id=" + packageId;
}

using namespace MenuWidgets;

namespace {
using MenuLayout::kBackdrop;
using MenuLayout::kCard;
}  // namespace

void BuildMenu(Scene& scene, GameObject& canvas, MenuHandles& h) {
  using MenuLayout::kColumn;
  // The backdrop over the whole screen; it carries the panel component. Hidden and inert during a run.
  GameObject& panel = scene.CreateObject("Menu", &canvas);
  Fill(panel);
  panel.AddComponent<UIImage>().color = kBackdrop;
  UIGroup& panelGroup = Group(panel, 0, false);
  panelGroup.blocksRaycasts = true;  // the shown menu keeps presses on the backdrop to itself
  AudioSource& click = panel.AddComponent<AudioSource>();
  MenuPanel& menu = panel.AddComponent<MenuPanel>();

  // The column: scores, the mode selector with its hints, the shop, play, the three small buttons, the hint.
  GameObject& content = scene.CreateObject("MenuContent", &panel);
  Centre(content, kColumn);
  content.AddComponent<UIImage>().color = kCard;
  UIGroup& contentGroup = Group(content, 0, false);

  UIText& score = Label(scene, content, "ScoreText", {20, 10}, {250, 110}, " SCORE:\n--", 44);
  score.alignment = TextAlign::MiddleLeft;
  UIText& best = Label(scene, content, "BestScoreText", {290, 10}, {250, 110}, " BEST:\n--", 44);
  best.alignment = TextAlign::MiddleLeft;

  UIText& modText = Label(scene, content, "ModeText", {100, 130}, {360, 90}, "CLASSIC MODE", 38);
  GameObject& modeLabel = modText.gameObject();
  UIOutline& modOutline = modeLabel.AddComponent<UIOutline>();
  modOutline.effectColor = {0, 0, 0, 0.5f};
  modOutline.effectDistance = {2, -2};
  ModHud& modHud = modeLabel.AddComponent<ModHud>();
  modHud.modText = &modText;
  modHud.colorize = true;
  modHud.classicColor = {0.55f, 0.92f, 0.55f, 1};  // the default pure green and red glare on the card
  modHud.hardcoreColor = {1.0f, 0.42f, 0.38f, 1};
  Button(scene, content, "ModeLeft", {10, 130}, {80, 90}, "<", 48,
         {[&menu] { menu.Click(); }, [&modHud] { modHud.SwitchMode(-1); }});
  Button(scene, content, "ModeRight", {470, 130}, {80, 90}, ">", 48,
         {[&menu] { menu.Click(); }, [&modHud] { modHud.SwitchMode(1); }});
  // The two hints share a place: a playable mode shows one, a locked one the other.
  UIText& playHint = Label(scene, content, "PlayHint", {20, 230}, {520, 60}, "PRESS PLAY", 30, kMuted);
  modHud.playHint = &playHint;
  // It blinks to be seen; it holds still while play is hidden (the shop loading, the unlock pop-up).
  AlphaBlink& playBlink = playHint.gameObject().AddComponent<AlphaBlink>();
  playBlink.canvasGroup = &Group(playHint.gameObject(), 1, false);
  playBlink.blinkSpeed = 1.2f;
  GameObject& locked =
      Label(scene, content, "LockedHint", {20, 230}, {520, 60}, "SCORE 100 IN CLASSIC\nTO UNLOCK", 26,
            {1.0f, 0.75f, 0.45f, 1})
          .gameObject();
  locked.SetActive(false);
  modHud.lockedHint = &locked;

  // The box shop: its carousel, balance and buttons, shown once it has loaded.
  GameObject& shop = scene.CreateObject("Shop", &content);
  Place(shop, {20, 300}, {520, 150});
  UIGroup& shopGroup = Group(shop, 0, false);
  BuildShop(scene, shop, menu);
  GameObject& loading =
      Label(scene, content, "ShopLoading", {20, 300}, {520, 150}, "LOADING...", 32, kMuted).gameObject();
  UIGroup& loadingGroup = Group(loading, 0, false);

  GameObject& play = Button(scene, content, "Play", {130, 460}, {300, 100}, "PLAY", 56,
                            {[&menu] { menu.Click(); }, [&menu] { menu.Restart(); }});
  GameObject& rate = Button(scene, content, "Rate", {10, 570}, {125, 70}, "RATE", 24,
                            {[&menu] { menu.Click(); }, [&menu] { menu.Rate(); }});
  Button(scene, content, "Leaderboard", {145, 570}, {130, 70}, "LEADERS", 24,
         {[&menu] { menu.Click(); }, [&menu] { menu.LeaderBoard(); }});
  // The games service's achievement screen, as the service has it: no sign-in asked first.
  Button(scene, content, "Achievements", {285, 570}, {130, 70}, "AWARDS", 24,
         {[&menu] { menu.Click(); }, [] {
            if (Services::instance) Services::instance->ShowAchivements();
          }});
  GameObject& share = Button(scene, content, "Share", {425, 570}, {125, 70}, "SHARE", 24,
                             {[&menu] { menu.Click(); }, [&menu] { menu.Share(); }});
  share.SetActive(false);  // shown once a hardcore best exists
  GameObject& hint = scene.CreateObject("Hint", &content);
  Place(hint, {20, 650}, {520, 44});
  UIText& hintText = hint.AddComponent<UIText>();
  hintText.text = std::string(Input::backKeyName) + ": QUIT OR START OVER";
  hintText.fontSize = 24;
  hintText.color = kMuted;
  hintText.raycastTarget = false;

  // The pop-up of an unlocked hardcore mode, over the column; play waits until it is closed.
  GameObject& bonus = scene.CreateObject("BonusWindow", &content);
  Centre(bonus, {500, 300});
  bonus.AddComponent<UIImage>().color = {0.12f, 0.14f, 0.21f, 1};
  UIText& bonusText =
      Label(scene, bonus, "BonusText", {20, 20}, {460, 120}, "HARDCORE MODE\nUNLOCKED!", 44, GameArt::kGold);
  // A celebration: the title's outline runs through the colours.
  UIOutline& bonusOutline = bonusText.gameObject().AddComponent<UIOutline>();
  bonusOutline.effectDistance = {3, -3};
  OutlineBlink& bonusBlink = bonusText.gameObject().AddComponent<OutlineBlink>();
  bonusBlink.blinkSpeed = 0.6f;
  bonusBlink.satutation = 0.8f;
  Label(scene, bonus, "BonusGift", {20, 145}, {460, 44}, "+1000 GEMS AND 10 BOXES", 28, kText);
  // Its button takes the shop's bonus, which closes the pop-up.
  Button(scene, bonus, "BonusOk", {150, 200}, {200, 80}, "GET IT", 40, {[&menu] { menu.Click(); }, [&menu] {
           if (Shop::instance) Shop::instance->GetBonus();
           else menu.CloseBonus();
         }});
  bonus.SetActive(false);

  menu.panelCanvas = &panelGroup;
  menu.contentCanvas = &contentGroup;
  menu.shopCanvas = &shopGroup;
  menu.shopLoading = &loadingGroup;
  menu.hint = &hint;
  menu.playBtn = &play;
  menu.drawSpeed = 5;
  menu.scoreText = &score;
  menu.bestScoreText = &best;
  menu.source = &click;
  menu.clickSFX = &SoundBank::Get().click;
  click.volume = 0.8f;
  menu.marketURL = AppConfig::StorePage();
  menu.rateBtn = &rate;
  menu.shareBtn = &share;
  menu.bonusWindow = &bonus;
  h.menu = &menu;
  h.modHud = &modHud;
}

void BuildQuitDialog(Scene& scene, GameObject& canvas, MenuHandles& h) {
  using MenuLayout::kDialog;
  // The component stays on while the dialog comes and goes.
  GameObject& holder = scene.CreateObject("QuitMenu", &canvas);
  QuitMenu& quit = holder.AddComponent<QuitMenu>();
  GameObject& panel = scene.CreateObject("QuitPanel", &holder);
  Fill(panel);
  panel.AddComponent<UIImage>().color = kBackdrop;  // presses beside the box stay with the dialog
  GameObject& box = scene.CreateObject("QuitBox", &panel);
  Centre(box, kDialog);
  box.AddComponent<UIImage>().color = kCard;
  Label(scene, box, "QuitTitle", {20, 30}, {500, 150}, "LEAVE THE GAME\nOR START OVER?", 40);
  auto click = [] {
    if (MenuPanel::instance) MenuPanel::instance->Click();
  };
  Button(scene, box, "DialogQuit", {10, 230}, {160, 90}, "QUIT", 32, {click, [&quit] { quit.Quit(); }});
  Button(scene, box, "DialogRestart", {190, 230}, {160, 90}, "RESTART", 32, {click, [&quit] { quit.Restart(); }});
  Button(scene, box, "DialogBack", {370, 230}, {160, 90}, "BACK", 32, {click, [&quit] { quit.QuitMenuPopup(); }});
  panel.SetActive(false);
  quit.quitPanel = &panel;
  h.quitMenu = &quit;
}

}  // namespace hm
