// The local games service on its own: sign-in as set, what it keeps per board and achievement, its file
// (written atomically, read back by the next start, a damaged one kept aside and never written over)
// and the rows its screens show.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {

// The row tests lean on this order: A before B, ONE before TWO.
GamesCatalogue Catalogue() {
  GamesCatalogue c;
  c.leaderboards = {{"board.a", "A"}, {"board.b", "B"}};
  c.achievements = {{"ach.one", "ONE", "the first"}, {"ach.two", "TWO", "the second"}};
  return c;
}

struct LocalGamesTest : ::testing::Test {
  test::TempDir dir;
  int64_t clock = 1766534400;  // 2025-12-24 00:00 UTC
  std::vector<bool> answers;

  // Queued calls and log lines are shared by the tests, and several tests count them exactly.
  void SetUp() override {
    ServiceCalls::Clear();
    Log::Clear();
  }
  void TearDown() override { ServiceCalls::Clear(); }

  std::string Path() const { return dir.File(LocalGames::kFileName); }
  // Each call uses the same path, so a second Make in one test stands for the next start of the
  // app. The service reads the time through this fixture, so moving clock on dates later reports.
  LocalGames Make(bool refuse = false) {
    LocalGames::Settings s;
    s.path = Path();
    s.refuseSignIn = refuse;
    s.now = [this] { return clock; };
    LocalGames g(Catalogue(), s);
    g.Activate();
    return g;
  }
  std::function<void(bool)> Answer() {
    return [this](bool ok) { answers.push_back(ok); };
  }
  /// The answers delivered by the next frame's run of service calls.
  std::vector<bool> Delivered() {
    answers.clear();
    ServiceCalls::RunPending();
    return answers;
  }
};

TEST_F(LocalGamesTest, SignInAsSetAndEveryAnswerComesLaterOnTheMainThread) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "accepted");
    answers.clear();
    LocalGames g = Make(refuse);
    g.SignIn(Answer());
    EXPECT_TRUE(answers.empty()) << "never from inside the call";
    EXPECT_EQ(Delivered(), std::vector<bool>{!refuse});
    EXPECT_EQ(g.IsSignedIn(), !refuse);
  }
}

TEST_F(LocalGamesTest, ReportsAreRefusedSignedOutAndForIdentifiersItDoesNotKnow) {
  LocalGames g = Make(true);
  g.SignIn(Answer());
  g.ReportScore(10, "board.a", Answer());
  g.ReportProgress("ach.one", 100, Answer());
  // One false for the sign-in and one for each report: the board, the achievement and the values
  // are good, so being signed out is what refuses them.
  EXPECT_EQ(Delivered(), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(g.scores("board.a").empty());

  LocalGames in = Make();
  in.SignIn(Answer());
  in.ReportScore(10, "board.zzz", Answer());
  in.ReportProgress("ach.zzz", 100, Answer());
  // The board is known this time, so the negative score alone is the reason to refuse.
  in.ReportScore(-1, "board.a", Answer());
  EXPECT_EQ(Delivered(), (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(std::filesystem::exists(Path())) << "nothing kept, nothing written";
}

TEST_F(LocalGamesTest, EachBoardKeepsItsBestScoresWithTheirDatesAndTheNextStartReadsThemBack) {
  {
    LocalGames g = Make();
    g.SignIn(Answer());
    // Thirteen scores, more than a board keeps. Sorted they are 80, 57, 57, 12, 9, 7, 6, 5, 4, 3
    // and then 2, 1, 0, which fall off the end. The two 57s are the second and fourth runs, made
    // on 25 and 27 December, which tells them apart below.
    const int64_t runs[] = {5, 57, 12, 57, 3, 80, 1, 2, 4, 6, 7, 9, 0};
    for (int64_t s : runs) {
      g.ReportScore(s, "board.a", Answer());
      clock += 86400;  // a day between runs
    }
    g.ReportScore(33, "board.b", Answer());
    g.ReportProgress("ach.two", 40, Answer());
    g.ReportProgress("ach.two", 100, Answer());
    g.ReportProgress("ach.two", 50, Answer());  // never back
    Delivered();
    // True means the report was taken, not that it changed anything: the score 0 is too low to be
    // kept and the 50 percent comes after 100, yet both are answered true.
    for (bool ok : answers) EXPECT_TRUE(ok);
  }
  LocalGames next = Make();  // signed out: what is kept shows all the same
  const auto& a = next.scores("board.a");
  ASSERT_EQ(a.size(), LocalGames::kKeptScores);
  EXPECT_EQ(a[0].score, 80);
  EXPECT_EQ(a[1].score, 57);
  EXPECT_EQ(LocalGames::Date(a[1].time), "2025-12-25") << "of equal scores the earlier first";
  EXPECT_EQ(LocalGames::Date(a[2].time), "2025-12-27");
  EXPECT_EQ(a.back().score, 3) << "the lowest ones are let go";
  ASSERT_EQ(next.scores("board.b").size(), 1u);
  EXPECT_EQ(next.progress("ach.two").percent, 100);
  EXPECT_EQ(next.progress("ach.one").percent, 0);

  const auto board = next.LeaderboardRows();
  ASSERT_GE(board.size(), 3u);
  EXPECT_EQ(board[0].left, "A");
  EXPECT_EQ(board[1].left, "1. YOU");
  EXPECT_EQ(board[1].right, "80   " + LocalGames::Date(a[0].time));
  const auto achievements = next.AchievementRows();
  // Two rows for each achievement, so the titles stand at 0 and 2.
  ASSERT_EQ(achievements.size(), 4u);
  EXPECT_EQ(achievements[0].right, "LOCKED");
  EXPECT_FALSE(achievements[0].done);
  EXPECT_EQ(achievements[2].left, "TWO");
  EXPECT_TRUE(achievements[2].done);
  EXPECT_EQ(achievements[2].right.rfind("UNLOCKED ", 0), 0u);
}

// The day's staircase has a board of its own per day beside the mode's, its best read back by the next
// start; the last seven days are kept and older ones let go; a day's board of a board it does not know
// is refused like that board.
TEST_F(LocalGamesTest, ADaysBestIsKeptApartFromTheBoardForSevenDays) {
  const std::string first = LocalGames::Date(clock);
  {
    LocalGames g = Make();
    g.SignIn(Answer());
    g.ReportScore(40, LocalGames::DayBoard("board.a", first), Answer());
    g.ReportScore(25, LocalGames::DayBoard("board.a", first), Answer());
    g.ReportScore(9, "board.a", Answer());
    g.ReportScore(7, LocalGames::DayBoard("board.b", first), Answer());
    g.ReportScore(5, LocalGames::DayBoard("board.z", first), Answer());
    g.ReportScore(5, "board.a@yesterday", Answer());
    EXPECT_EQ(Delivered(), (std::vector<bool>{true, true, true, true, true, false, false})) << "signed in, then the reports";
  }
  LocalGames g = Make();
  g.SignIn(Answer());
  EXPECT_EQ(g.DayBest("board.a", first), 40);
  EXPECT_EQ(g.DayBest("board.b", first), 7);
  ASSERT_EQ(g.scores("board.a").size(), 1u) << "the day's runs are not on the mode's board";
  EXPECT_EQ(g.scores("board.a")[0].score, 9);
  EXPECT_EQ(g.DayBest("board.a", LocalGames::Date(clock + 86400)), 0) << "a new day starts with no best";
  // Six days on, the first day is still kept; on the seventh it goes.
  clock += 6 * 86400;
  g.ReportScore(3, LocalGames::DayBoard("board.a", LocalGames::Date(clock)), Answer());
  EXPECT_EQ(g.DayBest("board.a", first), 40);
  clock += 86400;
  g.ReportScore(4, LocalGames::DayBoard("board.a", LocalGames::Date(clock)), Answer());
  g.ReportScore(4, LocalGames::DayBoard("board.a", first), Answer());
  EXPECT_EQ(Delivered(), (std::vector<bool>{true, true, true, false})) << "signed in, then the reports: a day no longer kept takes no run";
  EXPECT_EQ(g.DayBest("board.a", first), 0);
  EXPECT_EQ(Make().DayBest("board.a", first), 0) << "nor is it in the file";
  EXPECT_EQ(Make().DayBest("board.a", LocalGames::Date(clock)), 4);
}

// The file closes with a count and a checksum (as the preferences do): a copy cut at any byte, even at
// a line break, or with any byte changed, is refused rather than read as fewer scores or a 1970 date.
// Files written before the check are still read.
TEST_F(LocalGamesTest, ACopyCutAnywhereOrChangedIsRefusedAndTodaysFilesAreStillRead) {
  {
    LocalGames g = Make();
    g.SignIn(Answer());
    g.ReportScore(676, "board.a", Answer());
    clock += 86400;
    g.ReportScore(33, "board.b", Answer());
    g.ReportProgress("ach.one", 100, Answer());
    Delivered();
  }
  const std::vector<unsigned char> bytes = test::ReadAll(Path()).value_or(std::vector<unsigned char>{});
  const std::string whole(bytes.begin(), bytes.end());
  ASSERT_FALSE(whole.empty());
  std::map<std::string, std::vector<LocalGames::Score>> scores;
  std::map<std::string, LocalGames::Progress> achievements;
  std::string why;
  ASSERT_TRUE(LocalGames::Parse(whole, scores, achievements, why)) << why;
  for (size_t cut = 0; cut < whole.size(); ++cut)
    EXPECT_FALSE(LocalGames::Parse(whole.substr(0, cut), scores, achievements, why)) << "cut at " << cut;
  for (size_t i = 0; i < whole.size(); ++i) {
    std::string changed = whole;
    changed[i] = changed[i] == '7' ? '8' : '7';
    EXPECT_FALSE(LocalGames::Parse(changed, scores, achievements, why)) << "byte " << i << " changed";
  }
  // A file of the earlier form, as players have it today.
  const std::string earlier = "hollowmere-games 1\nscore board.a 676 1766534400\nachievement ach.one 100 1766534400\n";
  ASSERT_TRUE(LocalGames::Parse(earlier, scores, achievements, why)) << why;
  EXPECT_EQ(scores["board.a"].at(0).score, 676);
  EXPECT_EQ(achievements["ach.one"].percent, 100);
  // Cut inside its last line, the earlier form is refused too: its writer ended every line.
  EXPECT_FALSE(LocalGames::Parse(earlier.substr(0, earlier.size() - 5), scores, achievements, why));
}

TEST_F(LocalGamesTest, ADamagedFileIsKeptAsideWithALogLineAndTheServiceStartsAfresh) {
  const std::string damaged[] = {
      "",                                                      // empty
      "something else\n",                                      // not ours
      "hollowmere-games 1\nscore board.a ten 1\n",             // not a number
      "hollowmere-games 1\nscore board.a 5\n",                 // cut short
      "hollowmere-games 1\nachievement ach.one 250 1\n",       // past 100
      "hollowmere-games 1\nscore board.a 5 1 extra\n",         // more than a line holds
      "hollowmere-games 1\nachievement ach.one 1 1\nachievement ach.one 2 1\n",  // twice
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    // Without a fresh folder the file set aside in the round before would be counted again below.
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    ASSERT_TRUE(FileIO::WriteAtomic(Path(), text));
    Log::Clear();
    LocalGames g = Make();
    EXPECT_TRUE(g.scores("board.a").empty());
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].find("refused"), std::string::npos) << Log::Lines()[0];
    EXPECT_FALSE(std::filesystem::exists(Path())) << "moved out of the way";
    int aside = 0;
    // The test knows only the start of the new name, so it searches the folder; exactly one match
    // must hold the damaged bytes unchanged.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(std::string(LocalGames::kFileName) + ".bad-", 0) == 0) {
        ++aside;
        EXPECT_EQ(test::ReadAll(e.path().string()), std::vector<unsigned char>(text.begin(), text.end()));
      }
    EXPECT_EQ(aside, 1);
    g.SignIn(Answer());
    g.ReportScore(9, "board.a", Answer());
    EXPECT_EQ(Delivered(), (std::vector<bool>{true, true})) << "a fresh store takes the new score";
  }
}

TEST_F(LocalGamesTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  // The path exists but cannot be read as a file, and unlike a damaged file it stays in place.
  // Sign-in still works; the report has nowhere to be saved and is answered false.
  std::filesystem::create_directories(Path());  // a folder where the file should be
  LocalGames g = Make();
  ASSERT_EQ(Log::Lines().size(), 1u);
  g.SignIn(Answer());
  g.ReportScore(9, "board.a", Answer());
  EXPECT_EQ(Delivered(), (std::vector<bool>{true, false}));
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(LocalGamesTest, AFailedWriteAnswersFalseAndKeepsNothingItCouldNotSave) {
  LocalGames g = Make();
  g.SignIn(Answer());
  g.ReportScore(9, "board.a", Answer());
  Delivered();
  const auto before = test::ReadAll(Path());
  {
    // The first line of the file, as in the damaged samples above, already takes 19 bytes with its
    // line end, so no score line fits within 20.
    test::FileSizeLimit full(20);  // as on a full disk
    g.ReportScore(20, "board.a", Answer());
    EXPECT_EQ(Delivered(), std::vector<bool>{false});
  }
  // The failed score must not stay in memory either; otherwise the service would show a score that
  // the file lacks.
  EXPECT_EQ(g.scores("board.a").size(), 1u);
  EXPECT_EQ(test::ReadAll(Path()), before) << "the old file stands";
  g.ReportScore(20, "board.a", Answer());
  EXPECT_EQ(Delivered(), std::vector<bool>{true}) << "and the next report writes both";
  // A new service reads from disk: 9 and the second 20 make two, and the 20 that failed has left
  // no trace.
  EXPECT_EQ(Make().scores("board.a").size(), 2u);
}

}  // namespace
}  // namespace hm
