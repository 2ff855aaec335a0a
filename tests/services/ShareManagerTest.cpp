// The offer to share a new hardcore record in the assembled game: when a run earns it, the capture it
// asks for, and how the game goes on after a share (once the app has its focus back, a second later),
// after a cancel (at once) and when the focus comes and goes with nothing shared (not at all).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/PrefKeys.h"
#include "TestSupport.h"
#include "flow/MenuWorld.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/PngFile.h"
#include "platform/render/Screen.h"
#include "platform/services/DesktopShare.h"
#include "platform/services/ServiceCalls.h"
#include "services/RecordingGames.h"
#include "services/RecordingShare.h"
#include "services/ShareManager.h"

namespace hm {
namespace {

using test::MenuWorld;
using test::RecordingShare;

// The forced mode, the game mode, the preferences, the capture requests, the service calls and the
// log are static state that outlives a test. SetUp resets them, and TearDown resets all but the
// log once more, so a forced mode or a pending capture never reaches the next test's scene.
struct ShareTest : ::testing::Test {
  void SetUp() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Screen::TakeCaptureRequests();
    ServiceCalls::Clear();
    Log::Clear();
  }
  void TearDown() override {
    Prefs::Install(nullptr);
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Screen::TakeCaptureRequests();
    ServiceCalls::Clear();
  }
  /// A hardcore world whose menu shows `best` as the mode's best, a few frames in.
  static std::unique_ptr<MenuWorld> Hardcore(int best) {
    // The best and the mode have to be in place before the world is built, because the menu must
    // show both within the two frames run here. A best of 0 leaves the key unset.
    if (best) Prefs::Current().SetInt(PrefKeys::best2, best);
    ModHud::forcedMode = 1;
    auto w = std::make_unique<MenuWorld>();
    w->Frames(2);
    return w;
  }
  /// What the renderer does with the capture the offer asks for: here, a small picture of its own.
  static std::vector<unsigned char> TakeCapture() {
    // 4 * 4 * 4 is 64 bytes: 4 by 4 pixels of four channels. The encoded bytes go to each
    // requested path and are also returned, so a test can compare what was shared with what was
    // captured.
    std::vector<unsigned char> png = PngFile::Encode(std::vector<uint8_t>(4 * 4 * 4, 200), 4, 4);
    for (const std::string& path : Screen::TakeCaptureRequests()) FileIO::WriteAtomic(path, png.data(), png.size());
    return png;
  }
};

TEST_F(ShareTest, OnlyAHardcoreRunOfAtLeast31OverTheShownBestIsOfferedTheShare) {
  struct Case {
    float mode;
    int best;
    int score;
    bool offered;
  };
  const Case cases[] = {
      {1, 30, 31, true},  {1, 29, 30, false},  // 30 is not enough, whatever the best
      {1, 40, 40, false},                      // equal is no record
      {1, 0, 31, true},   {1, 0, 35, true},   {1, 50, 49, false},
      {0, 30, 31, false}, {0, 0, 200, false},  // classic never shares
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", " + std::to_string(c.score) + " over " + std::to_string(c.best));
    Prefs::Install(nullptr);
    if (c.best) Prefs::Current().SetInt(c.mode == 0 ? PrefKeys::best1 : PrefKeys::best2, c.best);
    ModHud::forcedMode = c.mode;
    Screen::TakeCaptureRequests();
    MenuWorld w;
    w.Frames(2);
    ASSERT_EQ(w.menu().bestScore, c.best) << "the best the menu shows";
    w.EndRun(c.score);
    ShareManager& share = *ShareManager::instance;
    EXPECT_TRUE(w.gm().gameOver);
    EXPECT_EQ(share.dialogueOpen(), c.offered);
    EXPECT_EQ(w.gm().menu, !c.offered) << "the offer stops the sequence; without one the menu follows";
    // Stored when the run ends: an app closed at the offer keeps its record.
    EXPECT_EQ(Prefs::Current().GetInt(c.mode == 0 ? PrefKeys::best1 : PrefKeys::best2), std::max(c.best, c.score));
    const std::vector<std::string> captures = Screen::TakeCaptureRequests();
    if (c.offered) {
      ASSERT_EQ(captures.size(), 1u);
      EXPECT_EQ(captures[0], ShareManager::RecordPath());
      EXPECT_EQ(captures[0], DataDir::Path() + "/record");
    } else {
      EXPECT_TRUE(captures.empty());
    }
    ModHud::forcedMode.reset();
  }
}

// The offer is open at once but stays invisible for one whole frame, the one that becomes the
// record: alpha is 0 after the run's end, 0 after the first frame and 1 after the second.
TEST_F(ShareTest, TheOfferIsDrawnFromTheFrameAfterTheCaptureSoThePictureIsOfTheRun) {
  auto w = Hardcore(30);
  w->EndRun(31);
  ShareManager& share = *ShareManager::instance;
  ASSERT_TRUE(share.dialogueOpen());
  EXPECT_EQ(share.dialogueGroup->alpha, 0);
  w->Frame();  // asked between frames: this frame's drawing is the capture
  EXPECT_EQ(share.dialogueGroup->alpha, 0) << "not in the frame being captured";
  w->Frame();
  EXPECT_EQ(share.dialogueGroup->alpha, 1);
}

TEST_F(ShareTest, AShareHandsTheCaptureOverAndTheGameGoesOnASecondAfterTheFocusReturns) {
  RecordingShare sheet;
  auto w = Hardcore(30);
  w->EndRun(31);
  // Has to come before the tap: the button shares the file at the record path, and with no file
  // there nothing would be handed over.
  const std::vector<unsigned char> png = TakeCapture();
  w->Frames(2);
  ASSERT_TRUE(w->Tap(w->Object("ShareButton")));
  // The tap still lands on the button, hence the true result, but while a share is under way it
  // must not start a second one.
  ASSERT_TRUE(w->Tap(w->Object("ShareButton"))) << "pressed again while the sheet is up";
  ShareManager& share = *ShareManager::instance;
  ASSERT_EQ(sheet.shares.size(), 1u) << "one share";
  EXPECT_EQ(sheet.shares[0].first, png) << "the capture, whole";
  EXPECT_EQ(sheet.shares[0].second, "#Hollowmere");
  EXPECT_TRUE(share.sharing());
  EXPECT_TRUE(share.dialogueOpen()) << "open while the sheet is up";

  w->scene.SetFocus(false);  // the sheet in front
  w->Frames(30);
  EXPECT_TRUE(share.dialogueOpen());
  EXPECT_FALSE(w->gm().menu);
  // The focus return itself ends the share and closes the offer, before another frame runs. The
  // wait counts from here: 50 frames fall short of it, 65 are past it.
  w->scene.SetFocus(true);
  EXPECT_FALSE(share.sharing());
  EXPECT_FALSE(share.dialogueOpen());
  w->Frames(50);
  EXPECT_FALSE(w->gm().menu) << "not before a second has passed";
  w->Frames(15);
  EXPECT_TRUE(w->gm().menu) << "GameOver(true): the menu, no second offer";
  EXPECT_FALSE(share.dialogueOpen());
}

TEST_F(ShareTest, OnTheDesktopTheShareSavesThePictureAndTheGameGoesOnByItself) {
  test::TempDir pictures;
  // The lambda below captures nothing and can use dir only because it is static, which also keeps
  // the returned c_str() valid after the call. The assignment is separate because a static's
  // initializer runs just once.
  static std::string dir;
  dir = pictures.path();
  DesktopShare desktop([](const char* name) -> const char* {
    return std::string(name) == "XDG_PICTURES_DIR" ? dir.c_str() : nullptr;
  });
  ShareSheet::Install(&desktop);
  auto w = Hardcore(30);
  w->EndRun(31);
  const std::vector<unsigned char> png = TakeCapture();
  w->Frames(2);
  ASSERT_TRUE(w->Tap(w->Object("ShareButton")));
  ASSERT_FALSE(desktop.lastSaved().empty());
  EXPECT_EQ(FileIO::Parent(desktop.lastSaved()), dir);
  // ReadAll gives an optional, so a file that cannot be read fails this comparison too.
  EXPECT_EQ(test::ReadAll(desktop.lastSaved()), png);
  EXPECT_TRUE(Log::Contains("Open link: " + desktop.lastSaved())) << "a test never starts the viewer";
  w->Frames(2);
  EXPECT_FALSE(ShareManager::instance->dialogueOpen()) << "the focus return came by itself";
  w->Frames(62);
  EXPECT_TRUE(w->gm().menu);
  // Has to happen before desktop goes out of scope, since Install was given a pointer to that
  // local.
  ShareSheet::Install(nullptr);
}

TEST_F(ShareTest, ACancelClosesTheOfferAndGoesOnAtOnceAllowingTheVideoBeforeTheMenuAgain) {
  RecordingShare sheet;
  test::RecordingGames games;
  auto w = Hardcore(30);
  w->EndRun(31);
  // Starts from false so that a true seen later can only have been set on the way from the cancel
  // to the menu.
  w->gm().newRecordAd = false;
  // The menu's scores are reported at the start of ShowMenu, before it decides on the video.
  std::optional<bool> videoAllowed;
  // Samples the flag in the middle of ShowMenu. The optional stays empty if no score is reported,
  // so the last check fails for a missing report as well as for a false flag.
  games.onReportScore = [&] { videoAllowed = w->gm().newRecordAd; };
  w->Frames(2);
  ASSERT_TRUE(w->Tap(w->Object("ShareCancel")));
  EXPECT_FALSE(ShareManager::instance->dialogueOpen());
  EXPECT_TRUE(w->gm().menu) << "at once";
  EXPECT_TRUE(sheet.shares.empty());
  EXPECT_EQ(w->menu().bestScore, 31);
  EXPECT_EQ(videoAllowed, std::optional<bool>(true)) << "the cancel allows the video before the menu again";
}

TEST_F(ShareTest, TheFocusComingAndGoingWithNothingSharedChangesNothing) {
  auto w = Hardcore(30);
  w->EndRun(31);
  w->Frame();
  for (int i = 0; i < 3; ++i) {
    w->scene.SetFocus(false);
    w->Frames(10);
    w->scene.SetFocus(true);
    w->Frames(10);
  }
  // Well past the one-second wait, so a resumption wrongly started by one of the three focus
  // returns would have shown the menu by now.
  w->Frames(120);
  EXPECT_TRUE(ShareManager::instance->dialogueOpen());
  EXPECT_FALSE(w->gm().menu);
  EXPECT_FALSE(ShareManager::instance->sharing());
}

TEST_F(ShareTest, AMissingOrDamagedCaptureIsALogLineAndTheGameGoesOnAsAfterAShare) {
  for (bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "missing");
    Prefs::Install(nullptr);
    RecordingShare sheet;
    auto w = Hardcore(30);
    w->EndRun(31);
    // Takes the request without writing a file, which leaves the record missing; the damaged case
    // then puts text there that is no PNG.
    Screen::TakeCaptureRequests();  // no renderer took it
    if (damaged) FileIO::WriteAtomic(ShareManager::RecordPath(), "not a picture");
    w->Frames(2);
    // Clears what the world logged while starting, so the single line expected below comes from
    // the press.
    Log::Clear();
    ASSERT_TRUE(w->Tap(w->Object("ShareButton")));
    EXPECT_TRUE(sheet.shares.empty());
    ASSERT_EQ(Log::Lines().size(), 1u);
    // rfind with position 0 can match only at the start, so this tests for the prefix and leaves
    // the rest of the line free.
    EXPECT_EQ(Log::Lines()[0].rfind("Share: no record picture", 0), 0u) << Log::Lines()[0];
    EXPECT_FALSE(ShareManager::instance->dialogueOpen());
    w->Frames(65);
    EXPECT_TRUE(w->gm().menu);
    ModHud::forcedMode.reset();
  }
}

}  // namespace
}  // namespace hm
