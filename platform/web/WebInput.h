// The page's input and focus, fed to the scene: the first finger down, or else the mouse's left button,
// is the primary pointer (a touch never also counts as a click: its handlers cancel the mouse events the
// browser would make from it); Escape and the browser's back (a phone's back button) are the back key,
// S, I and A the developer keys; the page's
// visibility is the app's focus, and so is the quit screen, which pauses the game. Losing focus saves what
// the game saves on focus loss and copies the data folder out at once. The first touch end, click or key lets sound start (browsers keep audio
// suspended until a gesture; phones do not count a touch start as one).
#pragma once

#include "platform/Math.h"

namespace hm {

class Scene;
class WebCanvas;

class WebInput {
 public:
  WebInput() = delete;
  /// Starts feeding `scene` (events on the canvas `selector`, keys and visibility on the page).
  static void Attach(Scene* scene, const WebCanvas* canvas, const char* selector);
  /// The scene events go to (after a reload from scratch the same object is reused).
  static void SetScene(Scene* scene);
  /// Quitting from a page: an installed app's window closes; otherwise the game pauses under a "thanks
  /// for playing" screen whose PLAY resumes it.
  static void Leave();
  /// The app's focus: the page is shown and the quit screen is not up.
  static bool focused();
  /// The quit screen is up.
  static bool away();

  /// What takes the page's pointer and keys instead of the scene while it is set (a film's bar): presses
  /// in screen pixels (y up, as Input's), keys by the browser's KeyboardEvent key and code. Key answers
  /// whether it took the key (the browser keeps it otherwise).
  struct Sink {
    virtual ~Sink() = default;
    virtual void Down(Vec2 pixel) = 0;
    virtual void Move(Vec2 pixel) = 0;
    virtual void Up(Vec2 pixel) = 0;
    virtual bool Key(const char* key, const char* code) = 0;
  };
  /// Starts feeding `sink` (null: the scene again); events on the canvas and keys as Attach's.
  static void SetSink(Sink* sink, const WebCanvas* canvas, const char* selector);
};

}  // namespace hm
