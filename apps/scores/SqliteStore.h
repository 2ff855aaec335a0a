// The embedded store: one SQLite file in the server's data folder, in WAL mode, every query a prepared
// statement, the schema's version in the file's user_version. A rank counts the players above a best;
// SQLite counts index entries one by one, so each mode also keeps how many players hold each score, and
// a rank sums those (a few thousand distinct scores) instead of counting players (maybe millions). One connection behind a mutex: each call
// is a few index lookups, far below the cost of verifying a run.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "ScoreStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hm {

class SqliteStore final : public ScoreStore {
 public:
  /// The schema this build writes; a file of a newer one is refused rather than misread.
  static constexpr int kSchemaVersion = 3;
  /// How long a call waits for another process's lock before it fails.
  static constexpr int kBusyTimeoutMs = 5000;

  /// How each commit reaches the disk. Full is the server's: an answer follows its data to the disk.
  /// Normal (synced at checkpoints only) is there for the load tool to show what Full costs.
  enum class Sync { Full, Normal };

  /// Opens (or creates) the file; `error` set and `ok()` false when it cannot.
  explicit SqliteStore(const std::string& path, Sync sync = Sync::Full);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  bool ok() const { return db_ != nullptr; }
  /// Whether the connection syncs every commit to the disk (PRAGMA synchronous is FULL or EXTRA).
  bool SyncsEachCommit();
  const std::string& error() const { return error_; }

  const char* Kind() const override { return "sqlite"; }
  bool CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) override;
  std::optional<std::string> PlayerByToken(const TokenHash& token) override;
  std::optional<RunAnswer> FindRun(const std::string& name, const std::string& runId) override;
  RunAnswer SubmitRun(const std::string& name, const std::string& mode, const std::string& runId, int64_t score,
                      const std::string& date, const std::string& digest) override;
  void IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) override;
  std::optional<Ticket> FindTicket(const std::string& id) override;
  std::optional<RunAnswer> SubmitTicketRun(const std::string& name, const std::string& mode, const std::string& runId,
                                           const std::string& ticketId, int64_t score, const std::string& date,
                                           const std::string& digest) override;
  bool Blocked(const std::string& name) override;
  bool Block(const std::string& name) override;
  std::string Problem() override;
  /// Free space on the file's disk below which Problem reports it nearly full.
  uint64_t minFreeBytes = 64ull << 20;
  std::vector<ScoreEntry> Top(const std::string& mode, int limit) override;
  std::optional<ScoreEntry> Best(const std::string& name, const std::string& mode) override;
  void RaiseAchievement(const std::string& name, const std::string& id, double progress,
                        const std::string& date) override;
  std::vector<AchievementEntry> Achievements(const std::string& name) override;
  void CountRefusal(const std::string& reason) override;
  std::map<std::string, int64_t> Refusals() override;

 private:
  enum Stmt {
    kInsertPlayer, kPlayerByToken, kFindRun, kBestOf, kUpsertBest, kRankOf, kInsertRun, kTop,
    kRaiseAchievement, kAchievements, kCountRefusal, kRefusals, kBegin, kCommit, kRollback, kCountScore,
    kNextSeq, kIsBlocked, kInsertTicket, kFindTicket, kUseTicket, kWithdrawTickets, kForgetTickets, kStmtCount
  };
  bool Prepare();
  bool Skeletons();
  sqlite3_stmt* Use(Stmt s);  // reset, bindings cleared
  [[noreturn]] void Throw(const char* what);
  std::optional<ScoreEntry> BestLocked(const std::string& key, const std::string& mode);
  std::optional<RunAnswer> FindRunLocked(const std::string& key, const std::string& runId);

  std::mutex mutex_;
  std::string path_;
  Sync sync_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmts_[kStmtCount] = {};
  std::string error_;
};

}  // namespace hm
