// The menu and the quit dialog as laid out on screens from a narrow phone to a desktop window: nothing
// leaves the screen, nothing overlaps what sits beside it, every button is big enough for a finger, and
// every text fits its box, in each state the menu can show (the shop's buttons for each kind of box too).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../flow/MenuWorld.h"
#include "core/PrefKeys.h"
#include "platform/Input.h"
#include "platform/gl/FontBaker.h"
#include "platform/render/Camera.h"
#include "platform/ui/Font.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIText.h"
#include "platform/DataDir.h"
#include "platform/services/LocalAds.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceScreen.h"
#include "scene/MenuScene.h"
#include "scene/ServiceScene.h"
#include "services/AdsController.h"
#include "services/Services.h"
#include "services/ShareManager.h"
#include "shop/Shop.h"

namespace hm {
namespace {

using test::MenuWorld;

struct Box {
  Vec2 lo, hi;
  bool Overlaps(const Box& o, float slack) const {
    return lo.x + slack < o.hi.x && o.lo.x + slack < hi.x && lo.y + slack < o.hi.y && o.lo.y + slack < hi.y;
  }
};

/// `r` on the screen, pixels.
Box PixelBox(const UIRect& r) {
  const Affine2& m = r.toPixels();
  const Vec2 c[4] = {m.Apply(r.rectMin()), m.Apply({r.rectMax().x, r.rectMin().y}), m.Apply(r.rectMax()),
                     m.Apply({r.rectMin().x, r.rectMax().y})};
  Box b{c[0], c[0]};
  for (const Vec2& p : c) {
    b.lo = {std::min(b.lo.x, p.x), std::min(b.lo.y, p.y)};
    b.hi = {std::max(b.hi.x, p.x), std::max(b.hi.y, p.y)};
  }
  return b;
}

struct Screen_ {
  const char* name;
  int width, height;
};
// From a window a quarter as wide as it is tall to one four times as wide: phones, two sizes of the
// common one, desktop windows, and the odd shapes a window can be dragged to.
constexpr Screen_ kScreens[] = {{"1:4", 250, 1000},   {"1:3", 360, 1080},   {"9:16", 720, 1280},
                                {"9:16 large", 1080, 1920}, {"9:19.5", 720, 1560}, {"9:21", 720, 1680},
                                {"3:4", 960, 1280},  {"1:1", 960, 960},    {"4:3", 1280, 960},
                                {"16:9", 1280, 720}, {"21:9", 2560, 1080}, {"3:1", 1200, 400},
                                {"4:1", 1200, 300},   {"phone landscape", 2532, 1170}};

enum class State { Classic, HardcoreLocked, Bonus, Quit, ShopPaint, ShopLocked };
const char* Name(State s) {
  switch (s) {
    case State::ShopPaint: return "shop, an unlocked box centred";
    case State::ShopLocked: return "shop, the locked box centred";
    case State::Classic: return "classic menu";
    case State::HardcoreLocked: return "hardcore menu, locked";
    case State::Bonus: return "unlock pop-up";
    case State::Quit: return "quit dialog";
  }
  return "";
}

class MenuLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font_ = new Font;
    baked_ = !DefaultFontPath().empty() && BakeFont(DefaultFontPath(), 64, *font_);
  }
  static void TearDownTestSuite() {
    Font::Install(nullptr);
    delete font_;
  }
  void SetUp() override {
    ASSERT_TRUE(baked_) << "no system TrueType font (fonts-dejavu-core)";
    Font::Install(font_);
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
  }
  void TearDown() override {
    Font::Install(nullptr);
    Prefs::Install(nullptr);
    Screen::SetSize(540, 960);
  }

  /// The elements laid out side by side under `parent` that are shown, with their rects.
  static std::vector<const UIRect*> Shown(const GameObject& parent) {
    std::vector<const UIRect*> out;
    for (const Transform* t : parent.transform().children()) {
      const GameObject& o = t->gameObject();
      if (!o.activeSelf()) continue;
      const UIRect* r = UIRect::Of(o);
      if (!r) continue;
      if (const UIGraphic* g = r->graphic(); g && !g->enabled() && t->children().empty()) continue;
      out.push_back(r);
    }
    return out;
  }

  /// `g` lies on a W x H screen, its shown elements inside it, apart from each other (but for the pairs
  /// `mayOverlap` allows) and, if buttons, big enough for a finger.
  template <class MayOverlap>
  static void CheckGroup(const GameObject& g, float W, float H, MayOverlap mayOverlap) {
    const Box whole = PixelBox(*UIRect::Of(g));
    EXPECT_GE(whole.lo.x, -0.5f) << g.name();
    EXPECT_GE(whole.lo.y, -0.5f) << g.name();
    EXPECT_LE(whole.hi.x, W + 0.5f) << g.name();
    EXPECT_LE(whole.hi.y, H + 0.5f) << g.name();
    std::vector<const UIRect*> items = Shown(g);
    ASSERT_GE(items.size(), 2u) << g.name();
    for (size_t i = 0; i < items.size(); ++i) {
      const GameObject& a = items[i]->gameObject();
      const Box ba = PixelBox(*items[i]);
      // Inside its group's box (and so on the screen).
      EXPECT_TRUE(ba.lo.x >= whole.lo.x - 0.5f && ba.hi.x <= whole.hi.x + 0.5f && ba.lo.y >= whole.lo.y - 0.5f &&
                  ba.hi.y <= whole.hi.y + 0.5f)
          << a.name() << " leaves " << g.name();
      if (a.GetComponent<UIButton>()) {
        const Vec2 size = items[i]->size();
        EXPECT_GE(std::min(size.x, size.y), hm::MenuLayout::kMinButton) << a.name() << ": too small for a finger";
      }
      for (size_t j = i + 1; j < items.size(); ++j) {
        const GameObject& b = items[j]->gameObject();
        if (mayOverlap(a, b)) continue;
        EXPECT_FALSE(ba.Overlaps(PixelBox(*items[j]), 0.5f)) << a.name() << " overlaps " << b.name();
      }
    }
  }

  /// Everything `canvas` draws lies on a W x H screen.
  static void CheckOnScreen(const UICanvas& canvas, float W, float H) {
    for (const UIRect* r : canvas.order()) {
      const UIGraphic* g = r->graphic();
      if (!g || !g->enabled() || r->alpha() <= 0) continue;
      const Box b = PixelBox(*r);
      EXPECT_TRUE(b.lo.x >= -0.5f && b.lo.y >= -0.5f && b.hi.x <= W + 0.5f && b.hi.y <= H + 0.5f)
          << r->gameObject().name() << " leaves the screen: " << b.lo.x << "," << b.lo.y << " " << b.hi.x << ","
          << b.hi.y;
    }
  }

  /// Every text `canvas` shows fits its box; returns how many there are.
  static int CheckTexts(const UICanvas& canvas) {
    std::vector<GlyphQuad> quads;
    int texts = 0;
    for (const UIRect* r : canvas.order()) {
      const auto* text = dynamic_cast<const UIText*>(r->graphic());
      if (!text || !text->enabled() || text->text.empty() || r->alpha() <= 0) continue;
      ++texts;
      const TextMetrics m = text->Layout(*r, quads);
      const Vec2 size = r->size();
      EXPECT_LE(m.width, size.x + 0.5f) << r->gameObject().name() << " \"" << text->text << "\" too wide";
      EXPECT_LE(m.height, size.y + 0.5f) << r->gameObject().name() << " \"" << text->text << "\" too tall";
    }
    return texts;
  }

  static inline Font* font_ = nullptr;
  static inline bool baked_ = false;
};

TEST_F(MenuLayout, EveryStateFitsEveryScreenWithoutOverlapsAndWithFingerSizedButtons) {
  for (const Screen_& screen : kScreens) {
    for (State state :
         {State::Classic, State::HardcoreLocked, State::Bonus, State::Quit, State::ShopPaint, State::ShopLocked}) {
      SCOPED_TRACE(testing::Message() << screen.name << ", " << Name(state));
      Prefs::Install(nullptr);
      // Wide figures where the state allows them: a four-digit run over a four-digit best. A locked mode
      // has no best of 100 in classic yet; the pop-up comes with the first.
      const bool locked = state == State::HardcoreLocked || state == State::Bonus;
      if (!locked) Prefs::Current().SetInt(PrefKeys::hardmode, 1);
      Prefs::Current().SetInt(PrefKeys::best1, state == State::HardcoreLocked ? 99 : 8888);
      Prefs::Current().SetInt(PrefKeys::best2, 7777);  // the share button shows
      MenuWorld w;
      w.Frame();  // the score's pulse takes its rest scale on the first frame
      w.ShowMenu(state == State::HardcoreLocked ? 88 : 9999);
      if (state == State::HardcoreLocked) {
        ASSERT_TRUE(w.Tap(w.Object("ModeRight")));
      }
      if (state == State::Quit) w.Back();
      // The shop's buttons for the other box states: its paint button, its locked box's note.
      if (state == State::ShopPaint || state == State::ShopLocked) {
        UIRect& content = *Shop::instance->boxShop.content;
        const int box = state == State::ShopPaint ? 1 : 2;
        content.SetAnchoredPosition({Shop::instance->items[box].position.x, content.anchoredPosition().y});
      }
      w.Frame();
      ASSERT_EQ(Shop::instance->paintBtn->activeSelf(), state == State::ShopPaint);
      ASSERT_EQ(Shop::instance->unlockInfo->activeSelf(), state == State::ShopLocked);
      ASSERT_EQ(Shop::instance->selectBtn->activeSelf(), state != State::ShopPaint && state != State::ShopLocked);
      ASSERT_EQ(w.menu().bonusWindow->activeSelf(), state == State::Bonus);
      ASSERT_EQ(QuitMenu::instance->quit, state == State::Quit);

      Screen::SetSize(screen.width, screen.height);
      UIEventSystem::LayoutAll();
      const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
      const float scale = w.h.hud->scaleFactor();

      // Which groups of side-by-side elements this state shows: the column, and the pop-up or the box
      // in front of it.
      std::vector<const GameObject*> groups = {&w.Object("MenuContent"), &w.Object("Shop")};
      if (state == State::Bonus) groups.push_back(w.menu().bonusWindow.get());
      if (state == State::Quit) groups.push_back(&w.Object("QuitBox"));
      for (const GameObject* g : groups)
        CheckGroup(*g, W, H, [](const GameObject& a, const GameObject& b) {
          // The shop and its loading indicator take the same place in turn.
          return (a.name() == "Shop" && b.name() == "ShopLoading") || (a.name() == "BonusWindow" || b.name() == "BonusWindow");
        });
      // The column keeps clear of the run's score and of the music switch in their corners, and they
      // of each other.
      {
        const Box column = PixelBox(*UIRect::Of(w.Object("MenuContent"))), score = PixelBox(*UIRect::Of(w.Object("Score")));
        const Box music = PixelBox(*UIRect::Of(w.Object("MusicButton")));
        EXPECT_FALSE(column.Overlaps(score, 0.5f))
            << "column " << column.lo.x << "," << column.lo.y << " " << column.hi.x << "," << column.hi.y << "; score "
            << score.lo.x << "," << score.lo.y << " " << score.hi.x << "," << score.hi.y << " at " << scale;
        EXPECT_FALSE(column.Overlaps(music, 0.5f)) << "column and music switch at " << scale;
        EXPECT_FALSE(score.Overlaps(music, 0.5f)) << "score and music switch at " << scale;
      }
      CheckOnScreen(*w.h.hud, W, H);

      // Every text that is shown fits its box.
      const int texts = CheckTexts(*w.h.hud);
      EXPECT_GE(texts, 10);
    }
  }
}

// The hint under the column names the back key as the app calls it (a phone's page has no Escape), and
// either name fits its line on every screen.
TEST_F(MenuLayout, TheHintNamesTheAppsBackKeyAndFits) {
  const char* const kept = Input::backKeyName;
  for (const char* name : {"ESC", "BACK"}) {
    SCOPED_TRACE(name);
    Input::backKeyName = name;
    Prefs::Install(nullptr);
    MenuWorld w;
    w.Frame();
    w.ShowMenu(9999);
    w.Frame();
    const auto* hint = w.Object("Hint").GetComponent<UIText>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, std::string(name) + ": QUIT OR START OVER");
    for (const Screen_& screen : kScreens) {
      SCOPED_TRACE(screen.name);
      Screen::SetSize(screen.width, screen.height);
      UIEventSystem::LayoutAll();
      CheckTexts(*w.h.hud);
    }
  }
  Input::backKeyName = kept;
}

// The share offer and the games service's screens, on the same screens.
TEST_F(MenuLayout, TheShareOfferAndTheServiceScreensFitEveryScreen) {
  enum class Shown { Share, Leaders, Achievements };
  for (const Screen_& screen : kScreens) {
    for (Shown shown : {Shown::Share, Shown::Leaders, Shown::Achievements}) {
      SCOPED_TRACE(testing::Message() << screen.name << ", " << static_cast<int>(shown));
      Prefs::Install(nullptr);
      ModHud::forcedMode = shown == Shown::Share ? 1 : 0;
      // The longest rows a service shows: every board full of four-digit scores, every achievement unlocked.
      LocalGames::Settings settings;
      settings.path = DataDir::Path() + "/" + LocalGames::kFileName;
      LocalGames games(AppConfig::Catalogue(), settings);
      GamesClient::Install(&games);
      MenuWorld w;
      w.Frames(2);
      for (int i = 0; i < 12; ++i) {
        games.ReportScore(9000 + i, AppConfig::kClassicLeaderboard, {});
        games.ReportScore(8000 + i, AppConfig::kHardcoreLeaderboard, {});
      }
      for (const auto& a : AppConfig::Catalogue().achievements) games.ReportProgress(a.id, 100, {});
      if (shown == Shown::Share) w.EndRun(9999);
      else w.ShowMenu(5);
      if (shown == Shown::Leaders) Services::instance->ShowLeaderboard();
      if (shown == Shown::Achievements) Services::instance->ShowAchivements();
      w.Frames(2);
      ASSERT_EQ(ShareManager::instance->dialogueOpen(), shown == Shown::Share);
      ASSERT_EQ(ServiceScreen::current() != nullptr, shown != Shown::Share);

      Screen::SetSize(screen.width, screen.height);
      UIEventSystem::LayoutAll();
      const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
      const auto none = [](const GameObject&, const GameObject&) { return false; };
      if (shown == Shown::Share) {
        CheckGroup(w.Object("ShareCard"), W, H, none);
        CheckOnScreen(*w.h.hud, W, H);
        EXPECT_GE(CheckTexts(*w.h.hud), 4);
      } else {
        const GameObject& card = w.Object("ServiceCard");
        CheckGroup(card, W, H, none);
        const UICanvas* canvas = ServiceScreen::current()->gameObject().GetComponent<UICanvas>();
        ASSERT_NE(canvas, nullptr);
        CheckOnScreen(*canvas, W, H);
        EXPECT_GE(CheckTexts(*canvas), 6);
      }
      GamesClient::Install(nullptr);
      ModHud::forcedMode.reset();
    }
  }
}

// The first screen a player sees: the title card, the run's score, the music switch and the sun, which
// sits high in the sky on every shape of window and never behind the title.
TEST_F(MenuLayout, TheTitleAndTheSunFitEveryScreenApart) {
  for (const Screen_& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    Prefs::Install(nullptr);
    MenuWorld w;
    Screen::SetSize(screen.width, screen.height);
    w.Frames(2);
    UIEventSystem::LayoutAll();
    const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
    ASSERT_TRUE(w.Object("Title").activeInHierarchy());
    CheckGroup(w.Object("Title"), W, H, [](const GameObject& a, const GameObject& b) {
      return a.name() == "TitleBack" || b.name() == "TitleBack";  // the text stands on its background
    });
    CheckOnScreen(*w.h.hud, W, H);
    EXPECT_GE(CheckTexts(*w.h.hud), 3);
    const Box title = PixelBox(*UIRect::Of(w.Object("Title")));
    // The sun's rays reach 0.75 of its scale from its centre.
    const Transform& sun = w.Object("Sun").transform();
    const float reach = 0.75f * sun.lossyScale().x;
    const Vec3 c = w.h.camera->WorldToScreenPoint(sun.position());
    const float r = reach / w.h.camera->UnitsPerPixel();
    const Box sunBox{{c.x - r, c.y - r}, {c.x + r, c.y + r}};
    EXPECT_FALSE(sunBox.Overlaps(title, 0.5f)) << "sun " << sunBox.lo.y << ".." << sunBox.hi.y << ", title "
                                               << title.lo.y << ".." << title.hi.y;
    EXPECT_TRUE(sunBox.lo.x >= 0 && sunBox.lo.y >= 0 && sunBox.hi.x <= W && sunBox.hi.y <= H) << "sun off the screen";
  }
}

// The offers after a run and the game's own ad break, on every screen.
TEST_F(MenuLayout, TheOffersAndTheAdBreakFitEveryScreen) {
  enum class Shown { Continue, Coins, Break };
  for (const Screen_& screen : kScreens) {
    for (Shown shown : {Shown::Continue, Shown::Coins, Shown::Break}) {
      SCOPED_TRACE(testing::Message() << screen.name << ", " << static_cast<int>(shown));
      Prefs::Install(nullptr);
      ModHud::forcedMode = 0;
      LocalAds ads;
      AdService::Install(&ads);
      {
        MenuWorld w;
        w.Frames(120);  // the videos load
        w.EndRun(40);
        w.Frames(30);
        AdsController& ctl = *AdsController::instance;
        const char* card = "ContinueDialogueCard";
        if (shown == Shown::Coins) {
          if (ctl.continueDialogue->activeSelf()) ctl.HideContinueDialogue();
          ctl.DrawCoinsDialogue();
          card = "CoinsDialogueCard";
        } else {
          if (ctl.coinsDialogue->activeSelf()) ctl.HideCoinsDialogue(false);
          ctl.DrawContinueDialogue();
        }
        if (shown == Shown::Break) {
          ASSERT_TRUE(w.Tap(w.Object("ContinueWatch")));
          card = "AdBreakStage";
          for (int i = 0; i < 600 && !ads.CanSkip(); ++i) w.Frame();
          w.Frame();
          ASSERT_TRUE(w.Object("AdBreakSkip").activeInHierarchy());
        }
        w.Frame();
        ASSERT_TRUE(w.Object(card).activeInHierarchy());
        Screen::SetSize(screen.width, screen.height);
        UIEventSystem::LayoutAll();
        const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
        if (shown == Shown::Coins) ctl.coinsInfo->text = "Watch video to get X10 Bonus?";  // the widest it shows
        CheckGroup(w.Object(card), W, H, [](const GameObject& a, const GameObject& b) {
          return a.name() == "AdBreakStairs" && b.name() == "AdBreakBox";  // the box stands on its stairs
        });
        if (shown == Shown::Break) {
          const Box stage = PixelBox(*UIRect::Of(w.Object("AdBreakStage")));
          EXPECT_FALSE(stage.Overlaps(PixelBox(*UIRect::Of(w.Object("AdBreakSkip"))), 0.5f)) << "skip over the stage";
        }
        CheckOnScreen(*w.h.hud, W, H);
        EXPECT_GE(CheckTexts(*w.h.hud), 3);
      }
      AdService::Install(nullptr);
      ModHud::forcedMode.reset();
    }
  }
}

}  // namespace
}  // namespace hm
