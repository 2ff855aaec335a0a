// The best runs the local games service keeps, end to end: a session's runs reported by the menu as the
// window reports them, each ended run's recording handed over when it is whole, then each kept best
// played back as a film to its own end, where it stands as the run did.
#include <gtest/gtest.h>

#include "HeadlessRun.h"
#include "TestSupport.h"
#include "apps/Film.h"
#include "flow/GameManager.h"
#include "flow/RunRecorder.h"
#include "platform/Clock.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/services/GamesClient.h"
#include "platform/services/LocalGames.h"
#include "scene/ServiceScene.h"

namespace hm {
namespace {

TEST(KeptRuns, EachKeptBestPlaysAsAFilmToItsOwnEnd) {
  Prefs::Install(nullptr);
  test::TempDir dir;
  LocalGames::Settings settings;
  settings.path = dir.File(LocalGames::kFileName);
  LocalGames games(AppConfig::Catalogue(), settings);
  GamesClient::Install(&games);
  const RunRecorder* recorder = nullptr;
  games.recordedRun = [&] { return recorder && recorder->ended() ? recorder->script().Serialize() : std::string(); };
  std::vector<SessionRun> runs;
  for (float mode : {0.0f, 1.0f}) {
    std::vector<SessionRun> session =
        BotSession(11, mode, Clock::kTickSeconds, 3, 40000, {}, {}, [&](const RunRecorder& r) {
          recorder = &r;
          if (r.justEnded()) games.RunRecorded();
        });
    runs.insert(runs.end(), session.begin(), session.end());
  }
  recorder = nullptr;
  GamesClient::Install(nullptr);
  int played = 0;
  for (const char* board : {AppConfig::kClassicLeaderboard, AppConfig::kHardcoreLeaderboard}) {
    SCOPED_TRACE(board);
    const std::vector<LocalGames::Score>& kept = games.scores(board);
    ASSERT_FALSE(kept.empty());
    for (const LocalGames::Score& score : kept) {
      InputScript script;
      std::string why;
      ASSERT_TRUE(LocalGames::LoadRecording(games.RecordingPath(board, score), script, why)) << why;
      uint64_t filmHash = 0;
      int filmScore = -1;
      {
        Film film(script, nullptr, {}, [&](const Scene& s, int tick) {
          if (tick == static_cast<int>(script.FrameCount())) {
            filmScore = GameManager::instance->GetScore();
            filmHash = StateHash(s, filmScore);
          }
        });
        film.Seek(film.length());
        EXPECT_TRUE(film.stopped());
        EXPECT_EQ(film.problem(), "");
      }  // one scene at a time: the film's goes before the replay's
      EXPECT_EQ(filmScore, score.score) << "the film's run scores what the board keeps";
      EXPECT_EQ(filmHash, ReplayRun(script).stateHash);
      ++played;
    }
  }
  EXPECT_EQ(played, static_cast<int>(runs.size())) << "every run of the two sessions is among the kept";
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
