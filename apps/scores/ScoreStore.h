// Where the score server keeps players, their best runs, the runs it accepted (so a resend is answered,
// not counted again), achievements and the count of refused runs. Two back ends implement it: an
// embedded SQLite file (the default) and Redis or Valkey (for more than one server in front of it).
// Every method is safe to call from several threads at once, and throws StoreError when the store
// cannot answer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hm {

/// A store that cannot answer (Redis unreachable, the disk full): the server answers 503.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// SHA-256 of a player's token: all the server keeps of it.
using TokenHash = std::array<uint8_t, 32>;

/// One line of a leaderboard, or a player's own best.
struct ScoreEntry {
  int64_t rank = 0;  ///< 1 for the best; of equal scores the one reached first ranks first
  std::string name;
  int64_t score = 0;
  std::string date;  ///< UTC day the best was set, "2026-12-23"
};

/// What the server answered when it accepted a run; kept so that a resend gets the same answer.
struct RunAnswer {
  int64_t score = 0;
  int64_t best = 0;
  int64_t rank = 0;
  bool duplicate = false;
  std::string digest;  ///< of the run that was sent under the id (empty for runs kept before digests)
};

/// What a run may be played on: handed to one player for one mode, used by one run, until it expires.
struct Ticket {
  std::string id;       ///< 32 hex digits (TicketSecret::NewId)
  std::string owner;    ///< the player's key (NameKey), set by the store
  std::string mode;     ///< "classic" or "hardcore"
  uint64_t seed = 0;    ///< the run seed derived from the id when it was issued
  int64_t issued = 0;   ///< Unix seconds
  int64_t expires = 0;  ///< Unix seconds
  std::string usedBy;   ///< the run id it was used by, empty while unused
};

struct AchievementEntry {
  std::string id;
  double progress = 0;
  std::string date;  ///< UTC day the progress last rose
};

class ScoreStore {
 public:
  virtual ~ScoreStore() = default;

  /// How long a ticket is remembered past its end, so that a late run is told its ticket expired (or
  /// was used) rather than unknown.
  static constexpr int64_t kTicketMemorySeconds = 30 * 24 * 3600;

  /// "sqlite" or "redis".
  virtual const char* Kind() const = 0;

  /// False when the name is taken already: compared without regard to case, and by its skeleton, so
  /// that a look-alike of a name is taken too.
  virtual bool CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) = 0;
  /// The player whose token hashes to `token`; the stored hash is compared in constant time.
  virtual std::optional<std::string> PlayerByToken(const TokenHash& token) = 0;

  /// The answer given when `name` sent `runId` before, with `duplicate` set.
  virtual std::optional<RunAnswer> FindRun(const std::string& name, const std::string& runId) = 0;
  /// Records an accepted run: raises the player's best of `mode` when `score` beats it and answers with
  /// the best and its rank. Atomic: of two submissions of one run id, one is counted and the other gets
  /// the first one's answer as a duplicate (with the first one's digest). `digest` names the run sent.
  virtual RunAnswer SubmitRun(const std::string& name, const std::string& mode, const std::string& runId,
                              int64_t score, const std::string& date, const std::string& digest) = 0;

  /// Hands `tickets` (ids, mode, seeds and times set) to `name`. Of the player's unused, unexpired
  /// tickets of each mode only the `maxHeld` newest stay: older ones are withdrawn (a client that lost
  /// its own finds new ones). Tickets long expired are forgotten.
  virtual void IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) = 0;
  virtual std::optional<Ticket> FindTicket(const std::string& id) = 0;
  /// SubmitRun for a run played on ticket `ticketId`, which is marked used by `runId` in the same
  /// transaction as the run is recorded. nullopt (nothing written) when the ticket is gone or was used
  /// by another run meanwhile; a run seen before is answered as a duplicate whatever its ticket.
  virtual std::optional<RunAnswer> SubmitTicketRun(const std::string& name, const std::string& mode,
                                                   const std::string& runId, const std::string& ticketId,
                                                   int64_t score, const std::string& date, const std::string& digest) = 0;

  /// Whether the player has been blocked (their token is refused with 403).
  virtual bool Blocked(const std::string& name) = 0;
  /// Blocks a player and removes their bests from every board and their achievements; false when there
  /// is no such player. The name stays taken.
  virtual bool Block(const std::string& name) = 0;

  /// The best `limit` players of `mode`, best first.
  virtual std::vector<ScoreEntry> Top(const std::string& mode, int limit) = 0;
  virtual std::optional<ScoreEntry> Best(const std::string& name, const std::string& mode) = 0;

  /// Raises a player's progress on an achievement; a lower value leaves it as it is.
  virtual void RaiseAchievement(const std::string& name, const std::string& id, double progress,
                                const std::string& date) = 0;
  virtual std::vector<AchievementEntry> Achievements(const std::string& name) = 0;

  /// Empty while the store can take writes; otherwise what stops it (a disk nearly full, a write that
  /// fails, Redis out of memory or unable to persist), for the health check to report.
  virtual std::string Problem() = 0;

  /// Counts one refused run under `reason` ("score differs", ...).
  virtual void CountRefusal(const std::string& reason) = 0;
  virtual std::map<std::string, int64_t> Refusals() = 0;
};

}  // namespace hm
