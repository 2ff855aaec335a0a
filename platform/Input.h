// Input as the game sees it: the primary pointer button (touch or the mouse's left button) and a few
// keys, latched once per game tick. The app (or a script) feeds events; the scene latches them at the
// start of each tick, so every component sees the same flags for the whole tick. Presses and releases
// wait in order for their ticks, whatever the display's rate: each goes into the first tick that starts
// after it came, and a press never shares a tick with its own release, so the shortest tap is held for
// one tick.
#pragma once

#include <cstdint>

#include "platform/Math.h"

namespace hm {

enum class Key : uint8_t { Back = 0, S = 1, I = 2, A = 3 };

/// One tick of input: what a recording stores and a replay feeds back.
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
  /// What hints call the back key: Escape where there is a keyboard; an app without one (a phone's
  /// page) names its own back instead. Set before the scene is built.
  static inline const char* backKeyName = "ESC";

  // ---- Feeding (apps) ----
  /// `late`: seconds after the last drawn frame at which the event happened, where the app knows (0: at
  /// it, so the next tick takes it). A tick takes only what happened before it starts.
  void FeedPointerDown(Vec2 screen, float late = 0);
  void FeedPointerUp(Vec2 screen, float late = 0);
  void FeedPointerMove(Vec2 screen);
  void FeedKey(Key key);
  /// Makes the next tick see exactly `frame`, ignoring fed events (replays and scripts).
  void Override(const InputFrame& frame);

  /// Called by the scene at the start of a tick: turns the fed events due by then into its flags.
  void Latch();
  const InputFrame& frame() const { return frame_; }

  // ---- The scene's clock, on which events are placed ----
  /// The display time of the frame just drawn: what `late` counts from.
  void SetFrameTime(double displayTime) { frameTime_ = displayTime; }
  /// The display time at which the next tick starts.
  void SetTickStart(double displayTime) { tickStart_ = displayTime; }

  /// Presses and releases that may wait at once; more (a flood of clicks in one stall) are dropped, a
  /// press with its release.
  static constexpr size_t kMaxWaiting = 32;

 private:
  struct Edge {
    double at;
    Vec2 pointer;
    bool down;
  };
  void Queue(bool down, Vec2 screen, float late);

  InputFrame frame_{};
  uint8_t keys_ = 0;
  Vec2 pointer_{};        // where the pointer is now, as last fed
  bool fedHeld_ = false;  // the button as the fed events leave it
  Edge waiting_[kMaxWaiting]{};
  size_t waitingCount_ = 0;
  double frameTime_ = 0;
  double tickStart_ = 0;
  bool overridden_ = false;
  InputFrame override_{};
};

}  // namespace hm
