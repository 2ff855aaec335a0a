#include <gtest/gtest.h>

#include <map>

#include "HeadlessRun.h"
#include "TestSupport.h"
#include "apps/Film.h"
#include "apps/FilmControls.h"
#include "platform/render/Screen.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "flow/GameManager.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"

namespace hm {
namespace {

struct FilmFixture : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); }
  void TearDown() override { Prefs::Install(nullptr); }
};

using Hashes = std::map<int, uint64_t>;

bool Kept(int tick, int length) { return tick == 1 || tick % 97 == 0 || tick == length; }

// The poses a headless replay passes through, at several ticks and at its end.
Hashes ReplayHashes(const InputScript& script) {
  Hashes out;
  const int length = static_cast<int>(script.FrameCount());
  ReplayRun(script, {}, [&](const Scene& s, int tick) {
    if (Kept(tick, length)) out[tick] = StateHash(s, GameManager::instance->GetScore());
  });
  return out;
}

// A lone run of the bot's, and a run that followed another in one scene (it begins with a restart in
// place): a film of either passes through the same poses as the headless replay, at every speed, paused
// on the way, and after a jump back (a fresh scene) and a jump forward.
TEST_F(FilmFixture, AWatchedRunPassesThroughTheReplaysPoses) {
  InputScript lone;
  BotRun(11, 1, Clock::kTickSeconds, 2400, &lone);
  std::vector<SessionRun> session = BotSession(11, 1, Clock::kTickSeconds, 2, 20000);
  ASSERT_EQ(session.size(), 2u);
  ASSERT_TRUE(session[1].script.start);
  ASSERT_NE(session[1].result.ended, "timeout");
  for (const InputScript* script : {&lone, &session[1].script}) {
    const int length = static_cast<int>(script->FrameCount());
    ASSERT_GT(length, 400);
    const Hashes expected = ReplayHashes(*script);
    Hashes seen;
    Film film(*script, nullptr, {}, [&](const Scene& s, int tick) {
      if (Kept(tick, length)) {
        const uint64_t h = StateHash(s, GameManager::instance->GetScore());
        // A tick played again after a jump back must look as it did the first time.
        if (seen.count(tick)) {
          EXPECT_EQ(seen[tick], h) << "tick " << tick << " played again";
        }
        seen[tick] = h;
      }
    });
    EXPECT_EQ(film.length(), length);
    for (int i = 0; i < 100; ++i) film.Frame(1.0f / 60);
    const int at = film.tick();
    EXPECT_NEAR(at, 100, 1);
    film.SetPaused(true);
    for (int i = 0; i < 30; ++i) film.Frame(1.0f / 60);
    EXPECT_EQ(film.tick(), at) << "paused, the film stands still";
    film.SetPaused(false);
    film.SetSpeed(4);
    for (int i = 0; i < 50; ++i) film.Frame(1.0f / 60);
    EXPECT_NEAR(film.tick(), at + 200, 4);
    film.Seek(40);  // back: a fresh scene, played to there undrawn
    EXPECT_EQ(film.tick(), 40);
    film.Seek(length / 2);  // forward
    EXPECT_EQ(film.tick(), length / 2);
    film.SetSpeed(2);
    for (int i = 0; i < length && !film.stopped(); ++i) film.Frame(1.0f / 60);
    EXPECT_TRUE(film.stopped());
    EXPECT_EQ(film.tick(), length);
    EXPECT_EQ(film.problem(), "");
    EXPECT_EQ(seen, expected);
  }
}

// A recording that does not play to its stated end (its run ends before its last tick, it was made on
// another staircase, it was cut) stops where it must, says so, and stays stopped.
TEST_F(FilmFixture, ARecordingThatDoesNotPlayToItsEndStopsWithAMessage) {
  InputScript script;
  RunResult played = BotRun(11, 1, Clock::kTickSeconds, 2400, &script);
  ASSERT_NE(played.ended, "timeout");
  struct Case {
    const char* what;
    InputScript script;
    const char* says;
  };
  std::vector<Case> cases;
  InputScript longer = script;
  for (int i = 0; i < 300; ++i) longer.Append(InputFrame{});
  cases.push_back({"idle ticks after its end", longer, "does not play to its end: its run ended at tick"});
  InputScript reseeded = script;
  reseeded.seed = 12;  // another staircase: the bot's hops meet other stairs
  cases.push_back({"another seed", reseeded, ""});
  InputScript cut = script;
  cut.ClearFrames();
  InputScript::Cursor cursor(script);
  InputFrame in;
  for (int i = 0; i < played.frames / 2 && cursor.Next(in); ++i) cut.Append(in);
  cases.push_back({"cut before its end", cut, "before its run does"});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Film film(c.script);
    for (int i = 0; i < 10000 && !film.stopped(); ++i) film.Frame(1.0f / 60);
    ASSERT_TRUE(film.stopped());
    EXPECT_NE(film.problem(), "");
    EXPECT_NE(film.problem().find(c.says), std::string::npos) << film.problem();
    const int stoppedAt = film.tick();
    for (int i = 0; i < 10; ++i) film.Frame(1.0f / 60);
    EXPECT_EQ(film.tick(), stoppedAt) << "a stopped film stays stopped";
    film.Seek(film.length());
    EXPECT_EQ(film.tick(), stoppedAt) << "and cannot be jumped past where it stopped";
  }
}

// The film's runs neither read nor spend the player's saves: a best and the coins it credits stay its own.
TEST_F(FilmFixture, AFilmLeavesThePlayersPreferencesAlone) {
  InputScript script;
  BotRun(11, 1, Clock::kTickSeconds, 2400, &script);
  Prefs::Install(nullptr);
  Prefs::Current().SetInt("coins", 7);
  {
    Film film(script);
    film.Seek(film.length());
    EXPECT_EQ(film.problem(), "");
  }
  EXPECT_EQ(Prefs::Current().GetInt("coins"), 7);
  EXPECT_FALSE(Prefs::Current().HasKey("best2"));
}

// The middle of a rect of the bar, in screen pixels (the last layout's).
Vec2 Middle(const UIRect& r) { return r.toPixels().Apply((r.rectMin() + r.rectMax()) * 0.5f); }

// The bar's buttons and scrubber, pressed where a finger would: play/pause, the speed's turn through 1x,
// 2x and 4x, a jump along the track (back: the run again on a fresh scene, with a bar of its own), and
// AGAIN at the end.
TEST_F(FilmFixture, TheBarsButtonsAndScrubberDriveTheFilm) {
  Screen::SetSize(540, 960);
  InputScript script;
  BotRun(11, 1, Clock::kTickSeconds, 2400, &script);
  FilmControls controls(script);
  Film& film = controls.film();
  auto press = [&](UIRect* (FilmBar::*part), float along = 0.5f) {
    controls.Frame(0);
    controls.bar().canvas->Layout(Screen::width(), Screen::height());  // as the drawing would
    const UIRect& r = *(controls.bar().*part);
    const Vec2 at = r.toPixels().Apply({r.rectMin().x + along * (r.rectMax().x - r.rectMin().x),
                                        (r.rectMin().y + r.rectMax().y) * 0.5f});
    controls.PointerDown(at);
    controls.PointerUp(at);
  };
  for (int i = 0; i < 60; ++i) controls.Frame(1.0f / 60);
  EXPECT_EQ(film.tick(), 60);
  EXPECT_EQ(controls.bar().playLabel->text, "PAUSE");
  press(&FilmBar::play);
  EXPECT_TRUE(film.paused());
  controls.Frame(1.0f / 60);
  EXPECT_EQ(controls.bar().playLabel->text, "PLAY");
  press(&FilmBar::play);
  EXPECT_FALSE(film.paused());
  for (int expected : {2, 4, 1, 2}) {
    press(&FilmBar::speed);
    EXPECT_EQ(film.speed(), expected);
  }
  press(&FilmBar::track, 0.75f);
  EXPECT_NEAR(film.tick(), film.length() * 3 / 4, film.length() / 50);
  press(&FilmBar::track, 0.25f);  // back: a fresh scene
  EXPECT_NEAR(film.tick(), film.length() / 4, film.length() / 50);
  controls.Frame(0);
  EXPECT_EQ(controls.bar().time->text, FilmControls::Clock(film.tick()) + " / " + FilmControls::Clock(film.length()));
  // A press that begins on a button and ends off it does nothing, as on a phone.
  controls.bar().canvas->Layout(Screen::width(), Screen::height());
  controls.PointerDown(Middle(*controls.bar().play));
  controls.PointerUp(Middle(*controls.bar().speed));
  EXPECT_FALSE(film.paused());
  EXPECT_EQ(film.speed(), 2);
  film.Seek(film.length());
  ASSERT_TRUE(film.stopped());
  controls.Frame(0);
  EXPECT_EQ(controls.bar().playLabel->text, "AGAIN");
  press(&FilmBar::play);
  EXPECT_EQ(film.tick(), 0);
  EXPECT_FALSE(film.stopped());
}

}  // namespace
}  // namespace hm
