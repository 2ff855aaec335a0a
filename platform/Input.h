// Input as the game sees it: the primary pointer button (touch or the mouse's left button) and a few
// keys, latched once per frame. The app (or a script) feeds events; the scene latches them at the start
// of each frame, so every component sees the same flags for the whole frame.
#pragma once

#include <cstdint>

#include "platform/Math.h"

namespace hm {

enum class Key : uint8_t { Back = 0, S = 1, I = 2, A = 3 };

/// One frame of input: what a recording stores and a replay feeds back.
struct InputFrame {
  bool down = false;  ///< the primary button went down during the frame
  bool held = false;  ///< the primary button is held at the end of the frame's events
  bool up = false;    ///< the primary button went up during the frame
  uint8_t keys = 0;   ///< bit i: Key(i) went down during the frame
  Vec2 pointer{};     ///< pointer position in screen pixels, origin bottom-left
  bool operator==(const InputFrame&) const = default;
};

class Input {
 public:
  // ---- Reads (static, for game code; they read the current scene's input) ----
  static bool PointerDown();
  static bool PointerHeld();
  static bool PointerUp();
  static bool KeyDown(Key key);
  static Vec2 PointerPosition();

  // ---- Feeding (apps) ----
  void FeedPointerDown(Vec2 screen);
  void FeedPointerUp(Vec2 screen);
  void FeedPointerMove(Vec2 screen);
  void FeedKey(Key key);
  /// Makes the next frame see exactly `frame`, ignoring fed events (replays and scripts).
  void Override(const InputFrame& frame);

  /// Called by the scene at the start of a frame: turns the fed events into this frame's flags.
  void Latch();
  const InputFrame& frame() const { return frame_; }

 private:
  InputFrame frame_{};
  InputFrame pending_{};
  bool buttonHeld_ = false;
  bool overridden_ = false;
  InputFrame override_{};
};

}  // namespace hm
