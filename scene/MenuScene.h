// The end-of-run menu and the quit dialog as the scene lays them out, and the deployment values they use.
// The layout is a column of fixed size in the HUD canvas's reference units, centred; the canvas scales
// down on windows of unusual shape (1:4 to 4:1) so that the column and the corners' labels always fit.
#pragma once

#include <string>

#include "platform/Math.h"

namespace hm {

class GameObject;
class MenuPanel;
class ModHud;
class QuitMenu;
class Scene;

/// Values of the app as it is deployed.
namespace AppConfig {
/// The app's package identifier: it names the app's page in the store.
inline constexpr const char* kPackageId = "com.hollowmere.game";
/// The store page of `packageId`.
std::string StorePage(const std::string& packageId = kPackageId);
}  // namespace AppConfig

namespace MenuLayout {
/// The menu's column, reference units.
inline constexpr Vec2 kColumn{560, 700};
/// The HUD canvas holds at least one of these (reference units), however the window is shaped: room for
/// the column below the score and the music switch in the top corners, or beside them.
inline constexpr Vec2 kRoomBelowCorners{600, 1060};
inline constexpr Vec2 kRoomBesideCorners{1280, 720};
/// The quit dialog's box, reference units.
inline constexpr Vec2 kDialog{540, 340};
/// The least short side of anything a finger presses, reference units.
inline constexpr float kMinButton = 44;
/// Over the frozen run: dimmed, still in view.
inline constexpr Rgba kBackdrop{0.06f, 0.07f, 0.10f, 0.6f};
/// Behind the column's content and the dialog's.
inline constexpr Rgba kCard{0.22f, 0.26f, 0.37f, 0.9f};
}  // namespace MenuLayout

struct MenuHandles {
  MenuPanel* menu = nullptr;
  ModHud* modHud = nullptr;
  QuitMenu* quitMenu = nullptr;
};

/// The menu panel, its content and the mode selector, as children of `canvas` (drawn over what is
/// already there).
void BuildMenu(Scene& scene, GameObject& canvas, MenuHandles& h);
/// The quit dialog, as a child of `canvas` (over everything built before it).
void BuildQuitDialog(Scene& scene, GameObject& canvas, MenuHandles& h);

}  // namespace hm
