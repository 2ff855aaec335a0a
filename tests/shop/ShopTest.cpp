// The box shop in the assembled game: the default shop of a first start, the carousel built from the
// shop file one item per frame, its snap and size effect, the buttons for each box state, painting,
// wearing, unlocking, the bonus, the count into the balance, and what reaches the shop file and the
// preference store, and when.
#include <gtest/gtest.h>

#include "fx/SoundBank.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "../flow/MenuWorld.h"
#include "HeadlessRun.h"
#include "AllocationCount.h"
#include "TestSupport.h"
#include "core/Core.h"
#include "core/PrefKeys.h"
#include "platform/DataDir.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/ui/UIImage.h"
#include "player/PlayerBox.h"
#include "shop/PlayerCoins.h"
#include "shop/ScrollDetector.h"
#include "shop/Shop.h"
#include "shop/ShopBox.h"
#include "shop/ShopStorage.h"

namespace hm {
namespace {

using test::MenuWorld;

const std::string kFixtures = std::string(HM_FIXTURES_DIR) + "/shop/";

// The preference store, the forced mode and the game mode are global and outlive a test, so they
// are reset before each one. Tests put their stored balance in after this and before they create a
// MenuWorld, because the shop takes it over at its start.
struct ShopTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Log::Clear();
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
  }
};

// Looks the instance up at each call, so it follows a scene reload, where a Shop& taken earlier
// would still mean the shop before it. It needs a living shop: nothing here checks for null.
Shop& TheShop() { return *Shop::instance; }

/// A data folder of its own for one case of a table: every change to the boxes is saved at once, so a
/// case would otherwise start from the shop the case before it left.
struct CaseFolder {
  test::TempDir dir;
  CaseFolder() {
    std::filesystem::create_directories(dir.path() + "/data");
    DataDir::Set(dir.path() + "/data");
  }
};

/// Frames until the carousel has been built; the count of them.
int FinishLoading(MenuWorld& w) {
  // The limit keeps a shop that never finishes from hanging the run; the caller's own checks then
  // fail on the incomplete shop.
  int frames = 0;
  while (TheShop().isLoading && frames < 100000) {
    w.Frame();
    ++frames;
  }
  return frames;
}

/// Puts box `i` in the middle of the strip, as a finished glide leaves it, and runs one frame.
void Centre(MenuWorld& w, int i) {
  UIRect& content = *TheShop().boxShop.content;
  // An item's position.x is the strip position that centres it, so the glide has no distance left
  // to cover and the frame selects exactly this box.
  content.SetAnchoredPosition({TheShop().items[i].position.x, content.anchoredPosition().y});
  w.Frame();
  // A failed ASSERT leaves only this helper; the calling test goes on with whatever box is
  // selected.
  ASSERT_EQ(TheShop().selected(), i);
}

ShopBox& LookOf(int i) { return *TheShop().items[i].rect->gameObject().GetComponent<ShopBox>(); }
std::string NumberOn(int i) { return LookOf(i).coinsHud->text; }

bool SameColour(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(ShopTest, AFirstStartGivesTheDefaultShopWithNullTheWhiteWornBoxAndNoCoins) {
  MenuWorld w;
  w.Frame();
  Shop& shop = TheShop();
  EXPECT_TRUE(Log::Contains("Null"));
  EXPECT_FALSE(shop.isLoading) << "the default shop is built at once";
  // The third label is "4" and not the index 2. A list loaded from the file is labelled by index
  // instead, as the stored-list test checks.
  const struct {
    bool selected, unlocked, painted;
    const char* number;
  } want[] = {{true, true, true, "0"}, {false, true, false, "1"}, {false, false, false, "4"}};
  ASSERT_EQ(shop.boxes.size(), 3u);
  ASSERT_EQ(shop.items.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shop.boxes[i].selected, want[i].selected);
    EXPECT_EQ(shop.boxes[i].unlocked, want[i].unlocked);
    EXPECT_EQ(shop.boxes[i].painted, want[i].painted);
    EXPECT_TRUE(SameBits(shop.boxes[i], Box{want[i].unlocked, want[i].painted, want[i].selected, {1, 1, 1, 1}}));
    EXPECT_EQ(NumberOn(i), want[i].number);
  }
  EXPECT_EQ(shop.CoinsAmount(), 0);
  EXPECT_EQ(shop.coins_info->text, "GEMS: 0");
  EXPECT_EQ(shop.cost_info->text, "255");
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, {1, 1, 1, 1})) << "the player wears the white box";
  EXPECT_EQ(shop.prevSelection(), 0);
  EXPECT_FALSE(std::filesystem::exists(ShopStorage::Path())) << "nothing is written before the focus goes";
}

// Item k stands k x (w + gap) along the strip, and the strip position that centres it is the negative.
TEST_F(ShopTest, ItemsStandOneWidthAndOneGapApart) {
  MenuWorld w;
  w.Frame();
  const Shop& shop = TheShop();
  // With a step of 115 the items stand at 0, 115 and 230, and the strip centres them at 0, -115
  // and -230.
  const float step = shop.boxShop.itemTemplate->sizeDelta.x + shop.boxShop.horizontalOffset;
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(shop.items[i].rect->transform().localPosition().x, step * float(i)) << i;
    EXPECT_FLOAT_EQ(shop.items[i].position.x, -step * float(i)) << i;
  }
}

/// `n` boxes, painted in different colours but the last, the fourth one worn.
ShopList BoxesTheFourthWorn(int n) {
  ShopList list;
  for (int i = 0; i < n; ++i) {
    Box b;
    // Index 3 is the worn box, so n has to be at least 5 for it to be unlocked and painted; with n
    // = 4 it would be the locked last one.
    b.unlocked = i < n - 1;
    b.painted = i < n - 1;
    b.selected = i == 3;
    b.colorValue = {0.001f * float(i + 1), 0.7f, 0.2f, 1};
    list.Add(b);
  }
  return list;
}

TEST_F(ShopTest, AStoredListIsBuiltOneItemPerFrameBehindTheLoadingIndicatorAndColoursThePlayersBox) {
  const int n = 150;  // longer to build than the menu takes to show
  const ShopList stored = BoxesTheFourthWorn(n);
  // The file has to be there before the world starts, or the shop would build its default three
  // boxes and never enter the loading state.
  ASSERT_TRUE(ShopStorage::SaveShopItems(stored));
  MenuWorld w;
  w.Frame();    // the shop's first frame: the first item at once, the next at the frame's end
  w.EndRun(0);  // the menu is coming while the shop still loads
  std::vector<size_t> itemsSeen;
  int shownWhileLoading = 0;
  while (TheShop().isLoading) {
    itemsSeen.push_back(TheShop().items.size());
    ASSERT_EQ(TheShop().boxes.size(), size_t(n)) << "every record is there before its item";
    EXPECT_FALSE(w.menu().shopCanvas->interactable) << "the shop takes no press while it loads";
    if (w.menu().shown()) {
      ++shownWhileLoading;
      EXPECT_FALSE(w.menu().playBtn->activeSelf()) << "no play before the shop is there";
      EXPECT_EQ(w.menu().shopCanvas->alpha, 0);
    }
    w.Frame();
  }
  // The first reading finds 2 items and the last finds all 150 with isLoading still set, which
  // makes 149 readings. The flag falls one frame after the last item is built.
  ASSERT_EQ(itemsSeen.size(), size_t(n - 1));
  for (size_t k = 0; k < itemsSeen.size(); ++k) ASSERT_EQ(itemsSeen[k], k + 2) << "one item per frame";
  // Makes sure the checks inside if (shown()) really ran. With a short list the shop would be
  // loaded before the menu appears, and they would be skipped without notice.
  EXPECT_GT(shownWhileLoading, 30);
  EXPECT_FALSE(Log::Contains("Null"));
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(SameBits(TheShop().boxes[i], stored.boxes[i])) << i;
    EXPECT_EQ(NumberOn(i), std::to_string(i)) << "a loaded box shows its place";
  }
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, Core::FromArray(stored.boxes[3].colorValue)));
  EXPECT_EQ(TheShop().prevSelection(), 3);
  EXPECT_EQ(TheShop().selected(), 3) << "the carousel opens on the worn box";
  w.Frames(120);
  EXPECT_TRUE(w.menu().shopCanvas->interactable);
  EXPECT_TRUE(w.menu().playBtn->activeSelf());
}

TEST_F(ShopTest, ARefusedShopFileGivesTheDefaultShopAndIsKeptAsideUntouched) {
  std::filesystem::create_directories(std::filesystem::path(ShopStorage::Path()).parent_path());
  // Without an overwrite option copy_file throws if the target exists, so this step also needs a
  // folder with no shop file from an earlier test.
  std::filesystem::copy_file(kFixtures + "wrong_root_other_class.dat", ShopStorage::Path());
  MenuWorld w;
  w.Frame();
  EXPECT_TRUE(Log::Contains("Null"));
  EXPECT_EQ(TheShop().boxes.size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(ShopStorage::Path()));
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(ShopStorage::Path()).parent_path()))
    if (e.path().string().rfind(ShopStorage::Path() + ".bad-", 0) == 0) {
      ++aside;
      EXPECT_EQ(test::ReadAll(e.path().string()), test::ReadAll(kFixtures + "wrong_root_other_class.dat"));
    }
  EXPECT_EQ(aside, 1);
  // The next save writes the default shop beside the kept file, not over it.
  Scene::Current().SetFocus(false);
  EXPECT_TRUE(std::filesystem::exists(ShopStorage::Path()));
}

TEST_F(ShopTest, TheStoredBalanceIsReadAndABadOneCountsAsNothingWithALogLine) {
  const struct {
    const char* what;
    bool present, asFloat;
    int value;
    float f;
    int want;
    bool logged;
  } cases[] = {
      {"absent", false, false, 0, 0, 0, false},
      {"stored", true, false, 740, 0, 740, false},
      {"the largest", true, false, Shop::kMaxCoins, 0, Shop::kMaxCoins, false},
      {"negative", true, false, -5, 0, 0, true},
      {"beyond the largest", true, false, Shop::kMaxCoins + 1, 0, 0, true},
      {"a float", true, true, 0, 12.5f, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CaseFolder folder;
    Prefs::Install(nullptr);
    Log::Clear();
    if (c.present && c.asFloat) Prefs::Current().SetFloat(PrefKeys::coins, c.f);
    else if (c.present) Prefs::Current().SetInt(PrefKeys::coins, c.value);
    MenuWorld w;
    w.Frame();
    EXPECT_EQ(TheShop().CoinsAmount(), c.want);
    EXPECT_EQ(TheShop().coins_info->text, "GEMS: " + std::to_string(c.want));
    bool logged = false;
    for (const std::string& line : Log::Lines()) logged |= line.find("coins") != std::string::npos;
    EXPECT_EQ(logged, c.logged);
  }
}

TEST_F(ShopTest, TheNearestBoxIsSelectedAndOnATieTheLowerIndex) {
  MenuWorld w;
  w.Frame();
  const float step = TheShop().items[0].position.x - TheShop().items[1].position.x;  // 115
  // With a step of 115 the ties lie at -57.5 and -172.5. Both are exact in float, so the two
  // distances are truly equal, 57.5 each, and the lower index has to win. A further 0.01 to the
  // left is enough to select the next box. The last two rows lie beyond the ends, where the end
  // box stays selected.
  const struct {
    float x;
    int want;
  } cases[] = {{0, 0},
               {-step / 2, 0},  // exactly between 0 and 1
               {-step / 2 - 0.01f, 1},
               {-step * 1.5f, 1},  // exactly between 1 and 2
               {-step * 1.5f - 0.01f, 2},
               {200, 0},
               {-1000, 2}};
  ScrollDetector& drag = *TheShop().boxShop.panel;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    drag.scrolling = true;  // the finger holds the strip: no glide moves it this frame
    UIRect& content = *TheShop().boxShop.content;
    content.SetAnchoredPosition({c.x, content.anchoredPosition().y});
    w.Frame();
    EXPECT_EQ(TheShop().selected(), c.want);
  }
  drag.scrolling = false;
}

TEST_F(ShopTest, ADragIsClampedToTheFirstAndLastBoxWhichStayFullSizeAndTheReleaseGlidesToTheNearest) {
  MenuWorld w;
  w.Frame();
  Shop& shop = TheShop();
  ScrollDetector& drag = *shop.boxShop.panel;
  UIRect& content = *shop.boxShop.content;
  const float y = content.anchoredPosition().y;
  const float first = shop.items[0].position.x, last = shop.items[2].position.x;
  const struct {
    const char* what;
    float pull;
    float clampedTo;
    int fullSize;
  } cases[] = {{"beyond the first", 300, first, 0}, {"beyond the last", -900, last, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drag.scrolling = true;
    for (int f = 0; f < 60; ++f) {
      // Set anew before each frame because the frame moves the strip back to the end. The result
      // is compared exactly: the clamp has to give the end position itself, not a value near it.
      content.SetAnchoredPosition({c.pull, y});  // the finger keeps pulling
      w.Frame();
      EXPECT_EQ(content.anchoredPosition().x, c.clampedTo);
    }
    // Pulled beyond the end, the end box counts as centred: full size, and its neighbour small.
    content.SetAnchoredPosition({c.pull, y});
    // Runs the layout by itself, with the strip pulled out again before each pass, so the sizes
    // are worked out from the pulled position of 300 or -900. They are checked only after 30
    // passes, within a tolerance.
    for (int f = 0; f < 30; ++f) {
      content.SetAnchoredPosition({c.pull, y});
      shop.ShopLayout();
    }
    EXPECT_NEAR(shop.items[c.fullSize].size.x, 1.0f, 1e-3f);
    // Box 1 is the neighbour of both end boxes, so the same index serves both rows.
    EXPECT_NEAR(shop.items[1].size.x, 0.6f, 1e-3f) << "25 / 115 is below the lower bound";
    drag.scrolling = false;
  }
  // Let go between box 0 and 1, nearer 1: the strip glides onto box 1, fast then slow.
  drag.scrolling = false;
  // Box 1 is centred at -115, so the strip starts at -75: 40 away from box 1 and 75 away from box
  // 0. The glide therefore has to go to box 1.
  content.SetAnchoredPosition({shop.items[1].position.x + 40, y});
  float before = std::abs(content.anchoredPosition().x - shop.items[1].position.x);
  for (int f = 0; f < 60; ++f) {
    w.Frame();
    const float gap = std::abs(content.anchoredPosition().x - shop.items[1].position.x);
    // The gap may never grow, so a glide that overshoots or swings back fails. Equality is allowed
    // because the strip stops moving once it has arrived.
    EXPECT_LE(gap, before);
    before = gap;
  }
  EXPECT_NEAR(content.anchoredPosition().x, shop.items[1].position.x, 0.01f);
  EXPECT_NEAR(shop.items[1].size.x, 1.0f, 1e-3f);
  EXPECT_NEAR(shop.items[0].size.x, 0.6f, 1e-3f);
}

TEST_F(ShopTest, TheButtonsFollowTheCentredBoxsState) {
  MenuWorld w;
  w.Frame();
  Shop& shop = TheShop();
  // Box 1 painted but not worn, box 0 worn; box 2 is the locked one.
  shop.boxes[1].painted = true;
  // The unlock button shows in none of these rows: the locked box gets the info in its place. The
  // third row differs from the second only in isPainting, which alone hides the select button of a
  // painted box.
  const struct {
    const char* what;
    int box;
    bool painting;
    bool select, icon, unlock, info, paint;
  } cases[] = {
      {"worn", 0, false, true, true, false, false, false},
      {"painted", 1, false, true, false, false, false, false},
      {"painted, while a box paints", 1, true, false, false, false, false, false},
      {"locked, no video", 2, false, false, false, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shop.isPainting = c.painting;
    Centre(w, c.box);
    EXPECT_EQ(shop.selectBtn->activeSelf(), c.select);
    EXPECT_EQ(shop.selectIcon->activeSelf(), c.icon);
    EXPECT_EQ(shop.unlockBtn->activeSelf(), c.unlock);
    EXPECT_EQ(shop.unlockInfo->activeSelf(), c.info);
    EXPECT_EQ(shop.paintBtn->activeSelf(), c.paint);
  }
  shop.isPainting = false;
  shop.boxes[1].painted = false;
  Centre(w, 1);
  EXPECT_TRUE(shop.paintBtn->activeSelf()) << "unlocked, not painted";
  EXPECT_FALSE(shop.selectBtn->activeSelf());
  EXPECT_FALSE(shop.unlockInfo->activeSelf());
}

TEST_F(ShopTest, PaintingCostsThePriceOneCoinBelowItOnlyClicks) {
  const struct {
    int balance;
    bool paints;
  } cases[] = {{254, false}, {255, true}, {600, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.balance);
    CaseFolder folder;
    Prefs::Install(nullptr);
    Prefs::Current().SetInt(PrefKeys::coins, c.balance);
    MenuWorld w;
    w.ShowMenu(0);
    Shop& shop = TheShop();
    ASSERT_TRUE(std::filesystem::exists(ShopStorage::Path()) == false);
    Centre(w, 1);
    static const AudioClip click{"click", 0.1f, 44100, std::vector<int16_t>(4410, 1000)};
    w.menu().clickSFX = &click;
    const int menuClicks = w.menu().source->playCount();
    std::vector<const AudioSource*> sources;  // the paint's sound, then the button's click
    for (const auto& comp : shop.gameObject().components())
      if (auto* a = dynamic_cast<const AudioSource*>(comp.get())) sources.push_back(a);
    ASSERT_EQ(sources.size(), 3u);
    const int paintSounds = sources[0]->playCount(), paintClicks = sources[1]->playCount();
    ASSERT_TRUE(w.Tap(*shop.paintBtn));
    // A count rises only for a clip with something to hear: the scene's sounds, not empty sources.
    EXPECT_EQ(sources[0]->playCount(), paintSounds + (c.paints ? 1 : 0));
    EXPECT_EQ(sources[1]->playCount(), paintClicks + (c.paints ? 1 : 0));
    if (c.paints) {
      EXPECT_EQ(sources[0]->clip, &SoundBank::Get().paint);
      EXPECT_EQ(sources[1]->clip, &SoundBank::Get().click);
    }
    EXPECT_EQ(shop.CoinsAmount(), c.paints ? c.balance - 255 : c.balance);
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::coins), c.paints ? c.balance - 255 : c.balance)
        << "the reduced balance is stored at once";
    EXPECT_EQ(shop.boxes[1].painted, c.paints);
    EXPECT_EQ(shop.isPainting, c.paints);
    EXPECT_EQ(w.menu().source->playCount(), menuClicks + (c.paints ? 0 : 1)) << "the refusal click";
    EXPECT_FALSE(shop.boxes[1].selected) << "painting does not wear the box";
    EXPECT_EQ(std::filesystem::exists(ShopStorage::Path()), c.paints) << "a painted box reaches the file with its price";
    if (!c.paints) {
      EXPECT_TRUE(SameBits(shop.boxes[1], Box{true, false, false, {1, 1, 1, 1}}));
      continue;
    }
    const Rgba bought = Core::FromArray(shop.boxes[1].colorValue);
    EXPECT_EQ(bought.a, 1);
    EXPECT_FALSE(w.menu().playBtn->activeSelf() && shop.isPainting) << "no play while a box paints";
    EXPECT_FALSE(QuitMenu::BackKeyActs());
    // The colours cycle for 1.5 s, then the bought colour stays.
    UIImage& body = *LookOf(1).boxSprites[0];
    int frames = 0;
    bool cycled = false;
    while (shop.isPainting && frames < 200) {
      w.Frame();
      ++frames;
      cycled |= !SameColour(body.color, {1, 1, 1, 1}) && !SameColour(body.color, bought);
    }
    EXPECT_TRUE(cycled);
    EXPECT_NEAR(frames, 90, 2);
    EXPECT_TRUE(SameColour(body.color, bought));
    EXPECT_TRUE(SameColour(LookOf(1).coinsHud->color, Core::LabelColor(bought)));
    w.Frame();
    EXPECT_TRUE(shop.selectBtn->activeSelf()) << "the painted box can be worn now";
  }
}

TEST_F(ShopTest, WearingAPaintedBoxMovesTheWornMarkAndColoursThePlayersBoxAtOnce) {
  MenuWorld w;
  w.ShowMenu(0);
  Shop& shop = TheShop();
  shop.boxes[1].painted = true;
  shop.boxes[1].colorValue = {0.25f, 0.5f, 0.75f, 1};
  Centre(w, 1);
  EXPECT_FALSE(shop.selectIcon->activeSelf());
  ASSERT_TRUE(w.Tap(*shop.selectBtn));
  EXPECT_TRUE(shop.boxes[1].selected);
  EXPECT_FALSE(shop.boxes[0].selected);
  EXPECT_EQ(shop.prevSelection(), 1);
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, {0.25f, 0.5f, 0.75f, 1}));
  EXPECT_TRUE(shop.selectIcon->activeSelf());
  // Back to box 0: the mark follows; wearing it again changes nothing.
  Centre(w, 0);
  shop.SelectBox();
  // The second call finds the old and the new selection at the same index. Clearing the old mark
  // after setting the new one would then leave no box worn, which the count below would show as 0.
  shop.SelectBox();
  int worn = 0;
  for (const Box& b : shop.boxes) worn += b.selected;
  EXPECT_EQ(worn, 1);
  EXPECT_TRUE(shop.boxes[0].selected);
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, {1, 1, 1, 1}));
}

TEST_F(ShopTest, UnlockingTheLockedBoxAddsZeroToTwoWhiteBoxesAndOneNewLockedOne) {
  std::vector<int> sizes;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    CaseFolder folder;
    MenuWorld w(seed);
    w.Frame();
    Shop& shop = TheShop();
    Centre(w, 2);
    shop.UnlockBox();
    const size_t n = shop.boxes.size();
    ASSERT_GE(n, 4u);
    ASSERT_LE(n, 6u);
    sizes.push_back(static_cast<int>(n));
    EXPECT_EQ(shop.items.size(), n);
    for (size_t i = 0; i + 1 < n; ++i) EXPECT_TRUE(shop.boxes[i].unlocked) << i;
    EXPECT_FALSE(shop.boxes[n - 1].unlocked || shop.boxes[n - 1].painted) << "the list ends with a locked box";
    for (size_t i = 3; i < n; ++i) EXPECT_EQ(NumberOn(int(i)), std::to_string(i)) << i;
    // Only the locked box unlocks: an unlocked one centred does nothing.
    Centre(w, 1);
    shop.UnlockBox();
    EXPECT_EQ(shop.boxes.size(), n);
  }
  for (int want : {4, 5, 6}) EXPECT_NE(std::count(sizes.begin(), sizes.end(), want), 0) << want << " boxes never seen";
}

// The count of one amount: nothing for half a second, then one coin a frame; the whole amount is stored
// when the count begins, so a page reloaded or an app killed while it counts keeps it.
TEST_F(ShopTest, TheBonusGivesTenBoxesAndCountsAThousandCoinsOnePerFrameAfterHalfASecond) {
  Prefs::Current().SetInt(PrefKeys::coins, 7);
  MenuWorld w;
  w.Frame();
  Shop& shop = TheShop();
  InputFrame a;
  a.keys = 1u << static_cast<unsigned>(Key::A);
  w.Frame(a);
  ASSERT_EQ(shop.boxes.size(), 13u);
  EXPECT_EQ(shop.items.size(), 13u);
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_TRUE(shop.boxes[i].unlocked) << i;
    EXPECT_EQ(shop.boxes[i].painted, i == 0) << i;
  }
  EXPECT_FALSE(shop.boxes[12].unlocked);
  EXPECT_EQ(shop.increase_popup->text, "+1000");
  int frames = 1, waited = 0;
  std::vector<int> steps;
  int last = shop.CoinsAmount();
  while (shop.countsRunning() > 0 && frames < 5000) {
    w.Frame();
    ++frames;
    if (shop.CoinsAmount() == last) {
      if (steps.empty()) ++waited;
    } else {
      steps.push_back(shop.CoinsAmount() - last);
      EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::coins), 1007) << "stored whole while it counts";
    }
    last = shop.CoinsAmount();
  }
  EXPECT_EQ(shop.CoinsAmount(), 1007);
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::coins), 1007) << "and so it stays";
  EXPECT_EQ(steps.size(), 1000u) << "one coin a frame";
  EXPECT_EQ(std::count(steps.begin(), steps.end(), 1), 1000);
  EXPECT_NEAR(waited, 30, 2) << "half a second first";
  EXPECT_EQ(shop.coins_info->text, "GEMS: 1007");
}

// Every change to the boxes reaches the shop file when it is made, not only when the app loses focus: a
// page reloaded or an app killed right after keeps it (and a paint keeps its colour with its price).
TEST_F(ShopTest, EveryChangeToTheBoxesIsInTheShopFileAtOnce) {
  const struct {
    const char* what;
    void (*act)(MenuWorld&);
  } cases[] = {
      {"unlock", [](MenuWorld& w) { Centre(w, 2); TheShop().UnlockBox(); }},
      {"paint", [](MenuWorld& w) { Centre(w, 1); TheShop().PaintBox(); }},
      {"wear", [](MenuWorld& w) {
         TheShop().boxes[1].painted = true;
         Centre(w, 1);
         TheShop().SelectBox();
       }},
      {"bonus", [](MenuWorld&) { TheShop().GetBonus(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CaseFolder folder;
    Prefs::Install(nullptr);
    Prefs::Current().SetInt(PrefKeys::coins, 300);
    MenuWorld w;
    w.Frame();
    FinishLoading(w);
    const std::vector<Box> before = TheShop().boxes;
    c.act(w);
    const std::vector<Box>& now = TheShop().boxes;
    const auto stored = ShopStorage::LoadShopItems();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->boxes.size(), now.size());
    bool changed = now.size() != before.size();
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(stored->boxes[i].unlocked, now[i].unlocked) << i;
      EXPECT_EQ(stored->boxes[i].painted, now[i].painted) << i;
      EXPECT_EQ(stored->boxes[i].selected, now[i].selected) << i;
      EXPECT_EQ(stored->boxes[i].colorValue, now[i].colorValue) << i;
      if (i < before.size())
        changed |= before[i].unlocked != now[i].unlocked || before[i].painted != now[i].painted ||
                   before[i].selected != now[i].selected;
    }
    EXPECT_TRUE(changed) << "the action changed nothing, so the case shows nothing";
  }
}

// The counter ticks as it counts: once for a single coin, and for a long count a steady roll of a tick
// every `countTickGap` rather than one every frame.
TEST_F(ShopTest, TheCounterTicksAsItCountsAtMostOnceATickGap) {
  const struct {
    int amount, fewest, most;
  } cases[] = {{1, 1, 1}, {7, 3, 5}, {1000, 200, 260}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount);
    Prefs::Install(nullptr);
    MenuWorld w;
    w.Frame();
    Shop& shop = TheShop();
    std::vector<const AudioSource*> sources;
    for (const auto& comp : shop.gameObject().components())
      if (auto* a = dynamic_cast<const AudioSource*>(comp.get())) sources.push_back(a);
    ASSERT_EQ(sources.size(), 3u);
    const AudioSource& tick = *sources[2];
    const int before = tick.playCount();
    shop.IncreaseCoinsAmount(c.amount);
    for (int f = 0; f < 3000 && shop.countsRunning() > 0; ++f) w.Frame();
    ASSERT_EQ(shop.countsRunning(), 0);
    const int ticks = tick.playCount() - before;
    EXPECT_GE(ticks, c.fewest);
    EXPECT_LE(ticks, c.most);
    EXPECT_EQ(tick.clip, &SoundBank::Get().count);
  }
}

TEST_F(ShopTest, TheIKeyAddsAThousandAndTheRunsCoinsAreCreditedWhenTheMenuShows) {
  MenuWorld w;
  w.Frame();
  InputFrame i;
  i.keys = 1u << static_cast<unsigned>(Key::I);
  w.Frame(i);
  EXPECT_EQ(TheShop().increase_popup->text, "+1000");
  EXPECT_EQ(TheShop().boxes.size(), 3u) << "only coins";
  for (int f = 0; f < 2000 && TheShop().countsRunning() > 0; ++f) w.Frame();
  EXPECT_EQ(TheShop().CoinsAmount(), 1000);
  // A run of four coins: the menu counts them in.
  for (int c = 0; c < 4; ++c) PlayerCoins::instance->AddCoin();
  w.ShowMenu(3);
  EXPECT_EQ(TheShop().increase_popup->text, "+4");
  // About 30 frames of waiting and 4 of counting fit well into 60.
  w.Frames(60);
  EXPECT_EQ(TheShop().CoinsAmount(), 1004);
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::coins), 1004);
}

TEST_F(ShopTest, AddingNothingShowsNoPopUpAndStoresNothing) {
  MenuWorld w;
  w.Frame();
  TheShop().IncreaseCoinsAmount(0);
  w.Frames(60);
  EXPECT_EQ(TheShop().increase_popup->text, "+0") << "the scene's text, untouched";
  EXPECT_EQ(TheShop().countsRunning(), 0);
  // Asks for the key and not for its value, because a stored 0 would also be a write.
  EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::coins));
}

TEST_F(ShopTest, ASavedShopComesBackBoxForBoxAndTheWornBoxColoursThePlayersBoxAtTheNextStart) {
  std::vector<Box> saved;
  Rgba worn{};
  {
    Prefs::Current().SetInt(PrefKeys::coins, 600);
    MenuWorld w;
    w.ShowMenu(0);
    Shop& shop = TheShop();
    Centre(w, 1);
    ASSERT_TRUE(w.Tap(*shop.paintBtn));
    // Painting takes about 90 frames, and the select button stays hidden until it is over.
    w.Frames(100);
    ASSERT_TRUE(w.Tap(*shop.selectBtn));
    shop.GetBonus();
    Centre(w, 5);
    // The count has not begun yet, so the second paint is paid from what the first one left: 600 -
    // 255 = 345, and then 90.
    shop.PaintBox();
    w.Frames(100);
    worn = PlayerBox::instance->color;
    // A copy, because the shop goes away with its world at the end of this block and the
    // comparisons come after it.
    saved = shop.boxes;
    // The bonus count is still running here: of about 100 frames some 30 were waiting, so roughly
    // 70 of the 1000 coins have been added. The balance at the next start has to hold the rest
    // too.
    w.scene.SetFocus(false);  // the app goes to the background
  }
  ASSERT_EQ(saved.size(), 13u);
  // What a BinaryFormatter-compatible reader makes of the file.
  const auto bytes = test::ReadAll(ShopStorage::Path());
  ASSERT_TRUE(bytes.has_value());
  const ShopDecodeResult file = ShopFile::Decode(*bytes);
  ASSERT_TRUE(file.ok) << file.reason;
  ASSERT_EQ(file.list.boxes.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_TRUE(SameBits(file.list.boxes[i], saved[i])) << i;
  // Adding 13 boxes takes the capacity from 4 to 8 to 16. The version counts the adds alone:
  // painting and wearing boxes leave it at 13.
  EXPECT_EQ(file.list.capacity, 16) << "as the .NET list after 13 adds";
  EXPECT_EQ(file.list.version, 13);

  MenuWorld again(5);
  again.Frame();
  FinishLoading(again);
  ASSERT_EQ(TheShop().boxes.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_TRUE(SameBits(TheShop().boxes[i], saved[i])) << i;
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, worn));
  EXPECT_TRUE(SameColour(PlayerBox::instance->color, Core::FromArray(saved[1].colorValue)));
  // 600 - 510 + 1000 = 1090, although the count was cut short by the loss of focus.
  EXPECT_EQ(TheShop().CoinsAmount(), 600 - 2 * 255 + 1000);
}

TEST_F(ShopTest, TheQuitDialogsRestartSavesTheShopAndTheCoinsStillToBeCounted) {
  {
    MenuWorld w;
    w.Frame();
    TheShop().GetBonus();  // 13 boxes, and a count running
    // About 30 frames of waiting and 10 coins, so nearly all of the 1000 expected below come from
    // the part not yet counted.
    w.Frames(40);
    ASSERT_GT(TheShop().countsRunning(), 0);
    w.Back();
    ASSERT_TRUE(w.Tap(w.Object("DialogRestart")));
    // Read before the next frame, so the save has to be complete when the tap returns, ahead of
    // the reloaded shop that reads this file.
    const auto loaded = ShopStorage::LoadShopItems();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->boxes.size(), 13u);
    EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::coins), 1000) << "the coins still to be counted are kept too";
    w.Frame();  // the reloaded shop's first frame
    // TheShop() dereferences the instance without a check, so a missing shop has to stop the test
    // here.
    ASSERT_NE(Shop::instance, nullptr);
    FinishLoading(w);
    EXPECT_EQ(TheShop().boxes.size(), 13u) << "the reloaded scene reads the saved shop";
    EXPECT_EQ(TheShop().CoinsAmount(), 1000);
  }
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// No allocation in the frame loop: the shop's frame (label, keys, layout, buttons) reuses what it has.
TEST_F(ShopTest, TheShopsFramesAllocateNothingWhileNothingChanges) {
  Prefs::Current().SetInt(PrefKeys::coins, 4321);
  MenuWorld w;
  w.ShowMenu(0);
  Shop& shop = TheShop();
  ASSERT_EQ(shop.coins_info->text, "GEMS: 4321");
  long allocations = 0;
  {
    test::AllocationCount count;
    // Calls the shop's Update alone, so the rest of the scene is not counted. The menu is already
    // up, which leaves first-time allocations outside the count. The total is read before the
    // EXPECT, which may allocate itself.
    for (int f = 0; f < 60; ++f) shop.Update();
    allocations = count.count();
  }
  EXPECT_EQ(allocations, 0);
}

TEST_F(ShopTest, AHeadlessRunEndsWithTheShopSaved) {
  ASSERT_FALSE(std::filesystem::exists(ShopStorage::Path()));
  IdleRun(1, 0, 1.0f / 60, 30);
  const auto loaded = ShopStorage::LoadShopItems();
  ASSERT_TRUE(loaded.has_value()) << "the run's end is the app's last loss of focus";
  EXPECT_EQ(loaded->boxes.size(), 3u);
}

// The save is a write to a fresh file renamed over the old one: a process killed at any moment of it
// leaves the old list or the new one, whole, never a part of either.
TEST(ShopSaveKill, AKillDuringASaveLeavesTheOldOrTheNewFileNeverABrokenOne) {
  // Large lists, so a write takes long enough for the kills to land inside it.
  ShopList a, b;
  // The lists differ in the painted flag of each box, so a file made of parts of both can be told
  // from either.
  for (int i = 0; i < 4000; ++i) {
    a.Add(Box{true, false, false, {1, 1, 1, 1}});
    b.Add(Box{true, true, i == 7, {0.5f, 0.25f, float(i % 10) / 10, 1}});
  }
  ASSERT_TRUE(ShopStorage::SaveShopItems(a));
  std::mt19937 rng(12345);
  for (int k = 0; k < 40; ++k) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child works on its own copy of the lists and shares only the files. It never leaves its
    // loop except through _exit or the kill, so it cannot run on into the rest of the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The new list first, then a byte to say it is there, then saves back to back.
      for (int i = 0;; ++i) {
        ShopStorage::SaveShopItems(i % 2 ? a : b);
        // _exit and not exit, so the child runs none of the exit handlers and flushes none of the
        // buffers it inherited from the test process.
        if (i == 0 && write(ready[1], "x", 1) != 1) _exit(1);
      }
    }
    // With the parent's write end closed, read returns 0 if the child dies before sending its
    // byte; with it open, read would wait forever.
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // A delay of 0 to 2999 microseconds spreads the kills over different moments of a save. The
    // delays repeat from run to run, but where they land in the write does not.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so nothing can replace the file while it is read, and no
    // zombie is left behind.
    waitpid(child, &status, 0);
    const auto bytes = test::ReadAll(ShopStorage::Path());
    ASSERT_TRUE(bytes.has_value()) << "kill " << k << ": no shop file";
    const ShopDecodeResult r = ShopFile::Decode(*bytes);
    ASSERT_TRUE(r.ok) << "kill " << k << ": " << r.reason;
    ASSERT_EQ(r.list.boxes.size(), 4000u);
    // Box 7 lies near the start of the file and box 3999 at its end. A file with the head of one
    // list and the tail of the other would match neither.
    const bool isA = SameBits(r.list.boxes[7], a.boxes[7]) && SameBits(r.list.boxes[3999], a.boxes[3999]);
    const bool isB = SameBits(r.list.boxes[7], b.boxes[7]) && SameBits(r.list.boxes[3999], b.boxes[3999]);
    ASSERT_TRUE(isA || isB) << "kill " << k;
  }
}

}  // namespace
}  // namespace hm
