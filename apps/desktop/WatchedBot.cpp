#include "apps/desktop/WatchedBot.h"

#include "flow/QuitMenu.h"
#include "platform/Input.h"

namespace hm {

void WatchedBot::Feed(Input& input, uint8_t playerKeys) {
  if (QuitMenu::instance && QuitMenu::instance->quit) return;  // the dialog is the player's own
  InputFrame in = bot_.Decide();
  in.keys |= playerKeys;
  input.Override(in);
}

}  // namespace hm
