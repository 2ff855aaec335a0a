// How a box of the carousel looks: a locked box never looks like a white unlocked one, whether the shop
// is new, a box is unlocked or the bonus comes, or the list is loaded; and its number reads on any colour.
#include <gtest/gtest.h>

#include <string>

#include "../flow/MenuWorld.h"
#include "core/Core.h"
#include "platform/ui/UIImage.h"
#include "shop/Shop.h"
#include "shop/ShopBox.h"
#include "shop/ShopFile.h"
#include "shop/ShopStorage.h"

namespace hm {
namespace {

using test::MenuWorld;

struct ShopBoxLook : test::ClassicGameTest {
  static Shop& TheShop() { return *Shop::instance; }
  static ShopBox& LookOf(size_t i) { return *TheShop().items[i].rect->gameObject().GetComponent<ShopBox>(); }
  static void Finish(MenuWorld& w) {
    for (int f = 0; f < 1000 && TheShop().isLoading; ++f) w.Frame();
    w.Frame();
  }
  /// Every item looks as its record is: the padlock and the locked tint exactly on the locked ones.
  static void ExpectLooksFollowRecords() {
    ASSERT_EQ(TheShop().items.size(), TheShop().boxes.size());
    for (size_t i = 0; i < TheShop().boxes.size(); ++i) {
      const Box& b = TheShop().boxes[i];
      const bool locked = !b.unlocked && !b.painted;
      ShopBox& look = LookOf(i);
      SCOPED_TRACE("box " + std::to_string(i));
      EXPECT_EQ(look.lockMark->activeSelf(), locked);
      const Rgba body = look.boxSprites[0]->color;
      const Rgba own = Core::FromArray(b.colorValue);
      if (locked) {
        EXPECT_LT(body.r + body.g + body.b, 1.5f) << "darker than any white box";
      } else {
        EXPECT_EQ(body, own) << "its own colour";
      }
    }
  }
};

TEST_F(ShopBoxLook, ALockedBoxLooksLockedUntilItIsUnlocked) {
  MenuWorld w;
  w.ShowMenu(5);
  Finish(w);
  ASSERT_EQ(TheShop().boxes.size(), 3u);
  ExpectLooksFollowRecords();
  EXPECT_TRUE(LookOf(2).locked()) << "the default shop ends with a locked box";
  EXPECT_FALSE(LookOf(1).locked()) << "white too, but unlocked";

  // A video unlocks the centred box; the shop ends with a new locked one.
  UIRect& content = *TheShop().boxShop.content;
  content.SetAnchoredPosition({TheShop().items[2].position.x, content.anchoredPosition().y});
  w.Frame();
  ASSERT_EQ(TheShop().selected(), 2);
  TheShop().UnlockBox();
  w.Frame();
  EXPECT_FALSE(LookOf(2).locked());
  ExpectLooksFollowRecords();

  // The bonus unlocks the last box and adds ten, the last of them locked.
  TheShop().GetBonus();
  w.Frame();
  ExpectLooksFollowRecords();
  EXPECT_TRUE(LookOf(TheShop().items.size() - 1).locked());
}

TEST_F(ShopBoxLook, ALoadedListShowsItsLockedBoxLocked) {
  ShopList stored;
  for (int i = 0; i < 4; ++i) {
    Box b;
    b.unlocked = i < 3;
    b.painted = i < 2;
    b.selected = i == 0;
    b.colorValue = {1, 1, 1, 1};
    stored.Add(b);
  }
  ASSERT_TRUE(ShopStorage::SaveShopItems(stored));
  MenuWorld w;
  w.ShowMenu(5);
  Finish(w);
  ExpectLooksFollowRecords();
  EXPECT_TRUE(LookOf(3).locked());
}

// The number on a box: the inverted colour where it stands out, else black or white; on mid greys,
// which invert to themselves, it must still read.
TEST_F(ShopBoxLook, TheNumberReadsOnEveryColour) {
  struct Case {
    Rgba box;
    bool inverted;  // the complementary colour is kept
  } cases[] = {{{1, 1, 1, 1}, true},       {{0, 0, 0, 1}, true},          {{0.2f, 0.4f, 1, 1}, true},
               {{0.5f, 0.5f, 0.5f, 1}, false}, {{0.45f, 0.45f, 0.45f, 1}, false}, {{0.55f, 0.5f, 0.52f, 1}, false},
               {{0.6f, 0.45f, 0.5f, 1}, false}, {{0.9f, 0.2f, 0.1f, 1}, true}};
  MenuWorld w;
  w.ShowMenu(5);
  Finish(w);
  ShopBox& look = LookOf(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.r << "," << c.box.g << "," << c.box.b);
    look.SetColor(0, c.box);
    const Rgba ink = look.coinsHud->color;
    EXPECT_GE(Core::ContrastRatio(ink, c.box), c.inverted ? 1.5f : 4.0f);
    EXPECT_EQ(ink == Core::Invert(c.box), c.inverted);
  }
}

}  // namespace
}  // namespace hm
