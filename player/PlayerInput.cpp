#include "player/PlayerInput.h"

#include "platform/Input.h"

namespace hm {

bool PlayerInput::onTap = false;
bool PlayerInput::pressed = false;
bool PlayerInput::onRelease = false;
const bool* PlayerInput::quitDialogOpen = nullptr;

void PlayerInput::Update() {
  if (DialogOpen()) return;  // taps do not reach the game behind the dialog
  onTap = Input::PointerDown();
  pressed = Input::PointerHeld();
  onRelease = Input::PointerUp();
}

void PlayerInput::OnDestroy() {
  // The flags are static: a new scene starts with none of them set.
  onTap = pressed = onRelease = false;
}

}  // namespace hm
