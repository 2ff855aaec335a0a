// The recordings the local games service keeps of its kept scores: one per kept score, written as the
// score is kept (or when the run's recording is whole), gone with the score, offered on the leaderboard
// screen as the board's best, and read back by the rules of every save.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileIO.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {

GamesCatalogue Catalogue() {
  GamesCatalogue c;
  c.leaderboards = {{"board.a", "A"}, {"board.a.b", "AB"}};
  return c;
}

// A recording whose seed names the run, so each file tells which run it holds.
std::string Recording(uint64_t seed) {
  InputScript s;
  s.seed = seed;
  s.Append(InputFrame{});
  return s.Serialize();
}

struct LocalGamesRecordings : ::testing::Test {
  test::TempDir dir;
  int64_t clock = 1766534400;
  std::string recording;  // what the recorder holds now

  void SetUp() override {
    ServiceCalls::Clear();
    Log::Clear();
  }
  void TearDown() override { ServiceCalls::Clear(); }

  std::unique_ptr<LocalGames> Make() {
    LocalGames::Settings s;
    s.path = dir.File(LocalGames::kFileName);
    s.now = [this] { return clock; };
    auto g = std::make_unique<LocalGames>(Catalogue(), s);
    g->recordedRun = [this] { return recording; };
    g->Activate();
    g->SignIn({});
    return g;
  }
  std::vector<std::string> Kept(const std::string& board) const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      const std::string prefix = "best." + board + ".";
      if (name.rfind(prefix, 0) != 0) continue;
      const std::string rest = name.substr(prefix.size());  // "<time>.<score>.replay" for this board's own
      if (std::count(rest.begin(), rest.end(), '.') == 2) out.push_back(name);
    }
    return out;
  }
  uint64_t SeedOf(const std::string& path) const {
    InputScript s;
    std::string why;
    EXPECT_TRUE(LocalGames::LoadRecording(path, s, why)) << why;
    return s.seed;
  }
};

TEST_F(LocalGamesRecordings, EachKeptScoreKeepsItsRunsRecordingAndNoMore) {
  auto games = Make();
  for (int i = 0; i < 14; ++i) {
    recording = Recording(100 + i);
    ++clock;
    games->ReportScore(10 + i, "board.a", {});  // every score beats the last
  }
  recording = Recording(7);
  games->ReportScore(1, "board.a", {});  // below every kept one: neither kept nor recorded
  recording = Recording(8);
  games->ReportScore(5, "board.a.b", {});  // a board whose name begins as the other's
  EXPECT_EQ(Kept("board.a").size(), LocalGames::kKeptScores);
  EXPECT_EQ(Kept("board.a.b").size(), 1u);
  for (const LocalGames::Score& s : games->scores("board.a"))
    EXPECT_TRUE(std::filesystem::exists(games->RecordingPath("board.a", s))) << s.score;
  EXPECT_EQ(SeedOf(games->BestRecording("board.a")), 113u) << "the best is the last and highest run";
  EXPECT_EQ(SeedOf(games->BestRecording("board.a.b")), 8u);
}

// The menu reports in the frame its run ends, before the recorder has that frame: the recording follows
// when the run is whole.
TEST_F(LocalGamesRecordings, AScoreReportedBeforeItsRecordingIsWholeGetsItWhenItIs) {
  auto games = Make();
  recording = "";
  games->ReportScore(40, "board.a", {});
  EXPECT_EQ(games->BestRecording("board.a"), "");
  recording = Recording(41);
  games->RunRecorded();
  EXPECT_EQ(SeedOf(games->BestRecording("board.a")), 41u);
  recording = Recording(99);
  games->RunRecorded();  // nothing waits any more
  EXPECT_EQ(SeedOf(games->BestRecording("board.a")), 41u);
}

// The leaderboard screen offers WATCH BEST and RACE BEST on a board whose best run is kept (NO GHOST
// while that run is raced); each press hands on the path.
TEST_F(LocalGamesRecordings, TheScreenOffersTheBestRunOfABoardThatKeepsOne) {
  auto games = Make();
  recording = Recording(5);
  games->ReportScore(30, "board.a", {});
  std::string watched, raced = "-";
  games->watchRun = [&](const std::string& path) { watched = path; };
  games->raceRun = [&](const std::string& path) { raced = path; };
  auto offered = [&] {
    std::vector<std::string> labels;
    for (const ServiceScreenRow& row : games->LeaderboardRows())
      for (const ServiceScreenRow::Action& a : row.actions) {
        EXPECT_EQ(row.left, "A") << "board.a.b keeps no run";
        labels.push_back(a.label);
        a.run();
      }
    return labels;
  };
  const std::string best = games->BestRecording("board.a");
  EXPECT_EQ(offered(), (std::vector<std::string>{"WATCH BEST", "RACE BEST"}));
  EXPECT_EQ(watched, best);
  EXPECT_EQ(raced, best);
  games->racing = best;
  EXPECT_EQ(offered(), (std::vector<std::string>{"WATCH BEST", "NO GHOST"}));
  EXPECT_EQ(raced, "");
  games->watchRun = nullptr;
  games->raceRun = nullptr;
  EXPECT_EQ(offered(), std::vector<std::string>{});
}

// A kept recording that is missing or damaged plays no film: a damaged one is kept aside with a log line,
// never read as a run.
TEST_F(LocalGamesRecordings, AMissingOrDamagedRecordingIsRefusedAndADamagedOneKeptAside) {
  auto games = Make();
  recording = Recording(5);
  games->ReportScore(30, "board.a", {});
  const std::string path = games->BestRecording("board.a");
  ASSERT_NE(path, "");
  const std::string whole = recording;
  for (const std::string& damaged : {whole.substr(0, whole.size() / 2), std::string("not a recording\n"),
                                     whole.substr(0, whole.find("end"))}) {
    ASSERT_TRUE(FileIO::WriteAtomic(path, damaged));
    InputScript s;
    std::string why;
    EXPECT_FALSE(LocalGames::LoadRecording(path, s, why));
    EXPECT_NE(why.find("damaged"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(path)) << "moved aside";
    bool aside = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      aside |= e.path().filename().string().rfind(std::filesystem::path(path).filename().string() + ".bad-", 0) == 0;
    EXPECT_TRUE(aside);
    EXPECT_TRUE(std::any_of(Log::Lines().begin(), Log::Lines().end(),
                            [](const std::string& l) { return l.rfind("Best run", 0) == 0; }));
    Log::Clear();
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().find(".bad-") != std::string::npos) std::filesystem::remove(e.path());
  }
  InputScript s;
  std::string why;
  EXPECT_FALSE(LocalGames::LoadRecording(path, s, why)) << "now missing";
  EXPECT_EQ(games->BestRecording("board.a"), "");
}

}  // namespace
}  // namespace hm
