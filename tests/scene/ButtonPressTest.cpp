// Every button of the game's screens shows a press: touched, it shrinks, and it eases back to its size;
// a press that slides off before the finger lifts clicks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../flow/MenuWorld.h"
#include "fx/Button.h"
#include "platform/Transform.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"

namespace hm {
namespace {

using test::MenuWorld;

struct ButtonPress : test::ClassicGameTest {};

/// Whether `o` lies under `root`.
bool Under(const GameObject& o, const GameObject& root) {
  for (const Transform* t = &o.transform(); t; t = t->parent())
    if (&t->gameObject() == &root) return true;
  return false;
}

TEST_F(ButtonPress, EveryButtonOfTheGameHasThePress) {
  MenuWorld w;
  w.Frame();
  int buttons = 0;
  for (const auto& o : w.scene.objects()) {
    if (!o->GetComponent<UIButton>() || !Under(*o, w.h.hud->gameObject())) continue;
    ++buttons;
    const Button* press = o->GetComponent<Button>();
    ASSERT_NE(press, nullptr) << o->name() << " shows no press";
    EXPECT_LT(press->scaleOffset.x, 0) << o->name();
    EXPECT_LT(press->scaleOffset.y, 0) << o->name();
  }
  EXPECT_GE(buttons, 20) << "the menu's, the shop's, the dialogs' and the offers' buttons";
}

TEST_F(ButtonPress, ATouchShrinksEachShownButtonAboutItsMiddleAndItEasesBack) {
  MenuWorld w;
  w.ShowMenu(5);
  w.Frames(30);  // the shop has loaded
  std::vector<GameObject*> shown;
  for (const auto& o : w.scene.objects())
    if (o->GetComponent<UIButton>() && o->activeInHierarchy() && Under(*o, w.h.hud->gameObject())) shown.push_back(o.get());
  ASSERT_GE(shown.size(), 7u) << "mode, play, rate, leaders, awards, wear, music";
  int restarts = 0;
  for (GameObject* o : shown) {
    SCOPED_TRACE(o->name());
    const Vec2 centre = *MenuWorld::CentreOf(*o);
    InputFrame down;
    down.down = down.held = true;
    down.pointer = centre;
    w.Frame(down);
    const Vec3 pressed = o->transform().localScale();
    EXPECT_LT(pressed.x, 0.95f);
    EXPECT_LT(pressed.y, 0.95f);
    EXPECT_NEAR(MenuWorld::CentreOf(*o)->x, centre.x, 0.5f) << "it shrinks about its middle";
    EXPECT_NEAR(MenuWorld::CentreOf(*o)->y, centre.y, 0.5f);
    // Off the button before the finger lifts: no click.
    InputFrame up;
    up.up = true;
    up.pointer = {1, 1};
    w.Frame(up);
    w.Frames(30);
    EXPECT_NEAR(o->transform().localScale().x, 1, 0.01f) << "back to its size";
    EXPECT_NEAR(o->transform().localScale().y, 1, 0.01f);
    if (!w.gm().menu) ++restarts;
  }
  EXPECT_EQ(restarts, 0) << "a press slid off clicks nothing";
  // A plain tap still clicks.
  ASSERT_TRUE(w.TapPlay());
  EXPECT_FALSE(w.gm().menu);
}

}  // namespace
}  // namespace hm
