// The bot playing in the window while someone watches. Its input stands in for the player's, but the
// player's keys still reach the game (Escape opens the quit dialog), and while that dialog is open the
// pointer is the player's again, so QUIT, RESTART and BACK are theirs to press.
#pragma once

#include <cstdint>

#include "apps/headless/Bot.h"

namespace hm {

class Input;

class WatchedBot {
 public:
  explicit WatchedBot(BotModel model) : bot_(model) {}

  Bot& bot() { return bot_; }
  /// Before each frame: the bot's input for it, with `playerKeys` (the keys the player pressed since the
  /// last frame, as InputFrame::keys) added, unless the quit dialog is open; then the fed events stand.
  void Feed(Input& input, uint8_t playerKeys);

 private:
  Bot bot_;
};

}  // namespace hm
