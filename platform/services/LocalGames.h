// The games service of a computer with no phone service: the person at it is the signed-in player (a
// setting makes the sign-in refuse, to reach the game's failure path), scores per leaderboard and
// achievements are kept in a file of the data folder, kept by the rules of every save (SaveFile), and the
// service's screens are drawn in the game (ServiceScreen). Like a real service it answers through
// ServiceCalls, refuses reports while signed out and refuses identifiers it does not know.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputScript.h"
#include "platform/SaveFile.h"
#include "platform/services/GamesClient.h"
#include "platform/services/ServiceScreen.h"

namespace hm {

/// What the service knows of the game: its leaderboards and achievements, with their titles.
struct GamesCatalogue {
  struct Board {
    std::string id, title;
  };
  struct Achievement {
    std::string id, title, description;
  };
  std::vector<Board> leaderboards;
  std::vector<Achievement> achievements;
};

class LocalGames final : public GamesClient {
 public:
  struct Score {
    int64_t score = 0;
    int64_t time = 0;  ///< Unix seconds
    bool operator==(const Score&) const = default;
  };
  struct Progress {
    double percent = 0;
    int64_t time = 0;  ///< when it was last raised
    bool operator==(const Progress&) const = default;
  };
  struct Settings {
    /// The store's file (in the data folder).
    std::string path;
    bool refuseSignIn = false;
    std::string player = "YOU";
    /// Unix seconds now (tests give their own).
    std::function<int64_t()> now;
  };
  /// Scores kept per leaderboard, best first.
  static constexpr size_t kKeptScores = 10;
  static constexpr const char* kFileName = "games.txt";

  LocalGames(GamesCatalogue catalogue, Settings settings);

  // ---- The recordings of the kept scores ----
  /// The recording of the run being reported (its text), asked for when a score joins a board's kept
  /// ones; "" when there is none. Unset: no recordings are kept.
  std::function<std::string()> recordedRun;
  /// What the leaderboard screen's WATCH does with a board's best run: the path of its recording. Unset:
  /// the screen offers none.
  std::function<void(const std::string& path)> watchRun;
  /// What the leaderboard screen's RACE BEST does with a board's best run ("" for NO GHOST, offered on
  /// the board whose best is `racing`). Unset: the screen offers no race.
  std::function<void(const std::string& path)> raceRun;
  /// The recording raced now, "" for none.
  std::string racing;
  /// The recorder's run has just ended: a score kept in that run's last frame (the menu reports in the
  /// very frame a run ends, before its recording is whole) gets its recording now.
  void RunRecorded();
  /// The largest recording kept (a run of hours); a longer one is left out with a log line.
  static constexpr size_t kMaxRecordingBytes = 1 << 20;
  /// Where the recording of a kept score lives: the data folder's "best.<board>.<time>.<score>.replay".
  std::string RecordingPath(const std::string& board, const Score& score) const;
  /// The recording of a board's best kept score, when one is kept ("" otherwise).
  std::string BestRecording(const std::string& board) const;
  /// Reads a kept recording. False (and `why`) for a missing or unreadable one, and for a damaged one,
  /// which is kept aside as every damaged save is (NAME.bad-<UTC time>, a log line).
  static bool LoadRecording(const std::string& path, InputScript& out, std::string& why);

  void Activate() override;
  bool IsSignedIn() const override { return signedIn_; }
  void SignIn(std::function<void(bool)> done) override;
  void ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) override;
  void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override;
  void ShowLeaderboards() override;
  void ShowAchievements() override;

  const std::vector<Score>& scores(const std::string& board) const;
  Progress progress(const std::string& achievement) const;

  /// The screens' rows, from what is stored now.
  std::vector<ServiceScreenRow> LeaderboardRows() const;
  std::vector<ServiceScreenRow> AchievementRows() const;

  /// The file's text for what is stored, and back; Parse is false for anything it did not write.
  std::string Serialise() const;
  static bool Parse(const std::string& text, std::map<std::string, std::vector<Score>>& scores,
                    std::map<std::string, Progress>& achievements, std::string& why);
  /// "YYYY-MM-DD" of Unix seconds, UTC.
  static std::string Date(int64_t unixSeconds);

 private:
  void Load();
  bool Save();
  /// Writes the recording of the score just kept on `board` and removes those of scores no longer kept.
  void KeepRecording(const std::string& board, const Score& score);
  bool KnowsBoard(std::string_view id) const;
  bool KnowsAchievement(std::string_view id) const;
  static void Answer(std::function<void(bool)> done, bool result);

  GamesCatalogue catalogue_;
  Settings settings_;
  bool activated_ = false;
  bool signedIn_ = false;
  SaveFile file_;
  std::map<std::string, std::vector<Score>> scores_;
  std::map<std::string, Progress> achievements_;
  struct Waiting {
    std::string board;
    Score score;
  };
  std::optional<Waiting> waiting_;  // a kept score whose recording was not whole yet
};

}  // namespace hm
