#include "flow/QuitMenu.h"

#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "platform/Input.h"
#include "platform/Time.h"
#include "platform/services/ServiceScreen.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "shop/Shop.h"

namespace hm {

QuitMenu* QuitMenu::instance = nullptr;

namespace {
bool ShopPainting() { return Shop::instance && Shop::instance->isPainting; }
}  // namespace

void QuitMenu::OnEnable() {
  instance = this;
  if (quitPanel) quitPanel->SetActive(quit);
  PlayerInput::quitDialogOpen = &quit;
}

void QuitMenu::OnDestroy() {
  if (instance == this) instance = nullptr;
  if (PlayerInput::quitDialogOpen == &quit) PlayerInput::quitDialogOpen = nullptr;
}

bool QuitMenu::BackKeyActs() {
  const GameManager* gm = GameManager::instance;
  const Player* player = Player::instance;
  // A games service's screen over the game takes the back key for itself.
  if (!gm || ShopPainting() || ServiceScreen::HoldsBackKey()) return false;
  return gm->menu || !player || (!player->Catched() && player->WaterHits() <= 0);
}

void QuitMenu::Update() {
  if (!Input::KeyDown(Key::Back) || !BackKeyActs()) return;
  if (MenuPanel::instance) MenuPanel::instance->Click();
  QuitMenuPopup();
}

void QuitMenu::QuitMenuPopup() {
  quit = !quit;
  if (quitPanel) quitPanel->SetActive(quit);
}

void QuitMenu::Quit() { Application::Quit(); }

void QuitMenu::Restart() {
  // The shop writes its boxes only when the app loses focus, so they are saved first; the balance too,
  // when a count is still running (it would store its coins only at its end).
  if (Shop::instance) {
    Shop::instance->SaveShopItems();
    if (Shop::instance->countsRunning() > 0) Shop::instance->SaveCoins();
  }
  ++shopSaves_;
  Application::ReloadScene();
}

}  // namespace hm
