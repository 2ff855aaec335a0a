// The assembled game for the menu's tests: the scene's own builder, a portrait screen at the canvas's
// reference size, frames of input fed the way the apps feed them, and taps on UI elements through the
// pointer as a finger would make them.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "flow/ModHud.h"
#include "flow/QuitMenu.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "scene/GameScene.h"

namespace hm::test {

struct MenuWorld {
  Scene scene;
  GameSceneHandles h;

  explicit MenuWorld(uint64_t seed = 1) : scene(seed) {
    Screen::SetSize(720, 1280);
    h = BuildGameScene(scene);
    scene.Load();
  }
  ~MenuWorld() { GameManager::gameMode = 0; }

  GameManager& gm() const { return *GameManager::instance; }
  MenuPanel& menu() const { return *MenuPanel::instance; }

  void Frame(const InputFrame& in = {}) {
    scene.input().Override(in);
    scene.Tick(1.0f / 60);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// A run of `points` that ends now.
  void EndRun(int points) {
    for (int i = 0; i < points; ++i) gm().IncreaseScore();
    gm().GameOver(false);
  }
  /// Ends a run and lets the menu fade in fully.
  void ShowMenu(int points) {
    EndRun(points);
    Frames(120);
  }
  void Back() {
    InputFrame in;
    in.keys = 1u << static_cast<unsigned>(Key::Back);
    Frame(in);
  }
  /// Where `o` is on the screen, or nothing when it cannot be seen there.
  static std::optional<Vec2> CentreOf(const GameObject& o) {
    if (!o.activeInHierarchy()) return std::nullopt;
    UIEventSystem::LayoutAll();
    const UIRect* r = UIRect::Of(o);
    if (!r) return std::nullopt;
    return r->toPixels().Apply((r->rectMin() + r->rectMax()) * 0.5f);
  }
  /// A finger down and up at `at`, one frame each.
  void TapAt(Vec2 at) {
    InputFrame down;
    down.down = down.held = true;
    down.pointer = at;
    Frame(down);
    InputFrame up;
    up.up = true;
    up.pointer = at;
    Frame(up);
  }
  /// A tap on the middle of `o`; false when it is not on the screen to be tapped.
  bool Tap(const GameObject& o) {
    std::optional<Vec2> at = CentreOf(o);
    if (at) TapAt(*at);
    return at.has_value();
  }
  /// A tap on play, and the frame the restart it asks for runs at the start of.
  bool TapPlay() {
    if (!Tap(*menu().playBtn)) return false;
    Frame();
    return true;
  }
  /// The scene's object named `name`.
  GameObject& Object(const char* name) const { return *scene.Find(name); }
};

/// A test of the assembled game in classic mode, with no stored preferences before or after it.
struct ClassicGameTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode = 0;
  }
  void TearDown() override {
    ModHud::forcedMode.reset();
    Prefs::Install(nullptr);
  }
};

}  // namespace hm::test
