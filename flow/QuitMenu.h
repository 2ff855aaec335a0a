// The quit dialog: the back key (Escape on the desktop) opens and closes it, in the menu or during a run
// when nothing holds the box; while it is open the run goes on but taps do not reach the box. Its quit
// button quits the app; its restart saves the shop and reloads the whole scene from scratch.
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class QuitMenu : public Behaviour<QuitMenu> {
 public:
  static QuitMenu* instance;

  /// The dialog.
  Ref<GameObject> quitPanel;
  /// The dialog is open: the player's input ignores taps.
  bool quit = false;

  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  /// Opens or closes the dialog.
  void QuitMenuPopup();
  /// Quits the app.
  void Quit();
  /// Saves the shop, then reloads the scene from scratch.
  void Restart();

  /// The back key acts now: in the menu, or in a run while no spider holds the box and it has no water
  /// hits; never while the shop paints a box.
  static bool BackKeyActs();
  /// Times the shop was saved before a reload (the shop's save goes here).
  static int shopSaves() { return shopSaves_; }

 private:
  static inline int shopSaves_ = 0;
};

}  // namespace hm
