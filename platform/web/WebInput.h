// The page's input and focus, fed to the scene: the first finger down, or else the mouse's left button,
// is the primary pointer (a touch never also counts as a click: its handlers cancel the mouse events the
// browser would make from it); Escape and the browser's back (a phone's back button) are the back key,
// S, I and A the developer keys; the page's
// visibility is the app's focus, and so is the quit screen, which pauses the game. Losing focus saves what
// the game saves on focus loss and copies the data folder out at once. The first touch end, click or key lets sound start (browsers keep audio
// suspended until a gesture; phones do not count a touch start as one).
#pragma once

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
};

}  // namespace hm
