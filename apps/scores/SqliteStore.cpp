/*
 * Keeps players, best scores, runs, tickets, achievements and refusal counts in one SQLite
 * database behind a single connection. Construction opens the file, brings its schema up to date
 * and compiles the queries in kSql; later calls take mutex_, borrow a statement through Use, bind,
 * step and reset it. Writes that touch several tables run between kBegin and kCommit, with a
 * Transaction guarding the early exits. The central path is a submitted run: it may use up a
 * ticket, raise the player's best, move score_counts along with it, and store the answer so that a
 * resend gets the same one. Check ok() first, since a failed construction leaves no connection.
 */
#include "SqliteStore.h"

#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>

#include "NameKey.h"
#include "PlayerToken.h"

namespace hm {
namespace {

// Runs at every open, whatever the file's version, so each statement must stay harmless when
// repeated. It has to keep the shape of version 1, because kSchema2 alters these very tables; a
// later change belongs in a further step, not here. On an upgraded file bests_by_rank already
// exists by name, so the older definition here does not replace it.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  key TEXT PRIMARY KEY, name TEXT NOT NULL, token BLOB NOT NULL UNIQUE, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS bests (
  mode TEXT NOT NULL, key TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL, date TEXT NOT NULL,
  PRIMARY KEY (mode, key));
CREATE INDEX IF NOT EXISTS bests_by_rank ON bests (mode, score DESC, name DESC);
CREATE TABLE IF NOT EXISTS runs (
  key TEXT NOT NULL, run_id TEXT NOT NULL, score INTEGER NOT NULL, best INTEGER NOT NULL,
  rank INTEGER NOT NULL, PRIMARY KEY (key, run_id));
CREATE TABLE IF NOT EXISTS achievements (
  key TEXT NOT NULL, id TEXT NOT NULL, progress REAL NOT NULL, date TEXT NOT NULL, PRIMARY KEY (key, id));
CREATE TABLE IF NOT EXISTS refusals (reason TEXT PRIMARY KEY, count INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS score_counts (
  mode TEXT NOT NULL, score INTEGER NOT NULL, players INTEGER NOT NULL, PRIMARY KEY (mode, score)) WITHOUT ROWID;
)sql";

// Schema 2: a run's digest (a resent id must carry the same run), the order bests were set in (ties go
// to the earlier), the name's skeleton (look-alikes are one name) and blocked players.
constexpr const char* kSchema2 = R"sql(
ALTER TABLE runs ADD COLUMN digest TEXT NOT NULL DEFAULT '';
ALTER TABLE bests ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;
UPDATE bests SET seq = rowid;
DROP INDEX IF EXISTS bests_by_rank;
CREATE INDEX bests_by_rank ON bests (mode, score DESC, seq);
ALTER TABLE players ADD COLUMN skeleton TEXT NOT NULL DEFAULT '';
ALTER TABLE players ADD COLUMN blocked INTEGER NOT NULL DEFAULT 0;
CREATE INDEX players_by_skeleton ON players (skeleton);
CREATE TABLE counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO counters (name, value) VALUES ('seq', (SELECT COALESCE(MAX(rowid), 0) FROM bests));
)sql";

// Schema 3: tickets, each for one player's run of one mode, used by one run id.
constexpr const char* kSchema3 = R"sql(
CREATE TABLE tickets (
  id TEXT PRIMARY KEY, key TEXT NOT NULL, mode TEXT NOT NULL, seed INTEGER NOT NULL, issued INTEGER NOT NULL,
  expires INTEGER NOT NULL, used_by TEXT NOT NULL DEFAULT '');
CREATE INDEX tickets_held ON tickets (key, mode, used_by, expires);
)sql";

// Equal scores rank in the order they were reached, the earlier first (in Redis the same order is
// folded into the sorted set's score), so both stores give one answer.
constexpr const char* kSql[] = {
    "INSERT INTO players (key, name, token, created, skeleton) SELECT ?1, ?2, ?3, ?4, ?5 "
    "WHERE NOT EXISTS (SELECT 1 FROM players WHERE skeleton = ?5) ON CONFLICT DO NOTHING",
    "SELECT name, token FROM players WHERE token = ?1",
    "SELECT score, best, rank, digest FROM runs WHERE key = ?1 AND run_id = ?2",
    "SELECT name, score, date, seq FROM bests WHERE mode = ?1 AND key = ?2",
    "INSERT INTO bests (mode, key, name, score, date, seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (mode, key) "
    "DO UPDATE SET score = excluded.score, date = excluded.date, seq = excluded.seq WHERE excluded.score > bests.score",
    "SELECT 1 + COALESCE((SELECT SUM(players) FROM score_counts WHERE mode = ?1 AND score > ?2), 0) + "
    "(SELECT COUNT(*) FROM bests WHERE mode = ?1 AND score = ?2 AND seq < ?3)",
    "INSERT INTO runs (key, run_id, score, best, rank, digest) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
    "SELECT name, score, date FROM bests WHERE mode = ?1 ORDER BY score DESC, seq LIMIT ?2",
    "INSERT INTO achievements (key, id, progress, date) VALUES (?1, ?2, ?3, ?4) ON CONFLICT (key, id) "
    "DO UPDATE SET progress = excluded.progress, date = excluded.date WHERE excluded.progress > achievements.progress",
    "SELECT id, progress, date FROM achievements WHERE key = ?1 ORDER BY id",
    "INSERT INTO refusals (reason, count) VALUES (?1, 1) ON CONFLICT (reason) DO UPDATE SET count = count + 1",
    "SELECT reason, count FROM refusals ORDER BY reason",
    "BEGIN IMMEDIATE",
    "COMMIT",
    "ROLLBACK",
    "INSERT INTO score_counts (mode, score, players) VALUES (?1, ?2, ?3) ON CONFLICT (mode, score) "
    "DO UPDATE SET players = players + excluded.players",
    "UPDATE counters SET value = value + 1 WHERE name = 'seq' RETURNING value",
    "SELECT blocked FROM players WHERE key = ?1",
    "INSERT INTO tickets (id, key, mode, seed, issued, expires) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT DO NOTHING",
    "SELECT key, mode, seed, issued, expires, used_by FROM tickets WHERE id = ?1",
    "UPDATE tickets SET used_by = ?2 WHERE id = ?1 AND (used_by = '' OR used_by = ?2)",
    "DELETE FROM tickets WHERE id IN (SELECT id FROM tickets WHERE key = ?1 AND mode = ?2 AND used_by = '' AND "
    "expires > ?3 ORDER BY expires DESC, issued DESC LIMIT -1 OFFSET ?4)",
    "DELETE FROM tickets WHERE key = ?1 AND expires < ?2",
};

// SQLITE_TRANSIENT makes SQLite take its own copy, so a temporary such as the result of NameKey
// may be passed. The length is given, so the text need not end at a zero byte.
void Bind(sqlite3_stmt* s, int i, const std::string& v) {
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void Bind(sqlite3_stmt* s, int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
// A NULL column reads as an empty string. The text is fetched before its byte count, the order
// SQLite asks for, since fetching may convert the value. Columns count from 0, while the
// parameters of Bind count from 1.
std::string Text(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, col))) : std::string();
}

// Rolls back unless committed: a failed step leaves nothing half written.
struct Transaction {
  // Make one only after BEGIN has succeeded, and after taking the lock: locals are destroyed in
  // reverse order, so the rollback then still runs under mutex_.
  sqlite3_stmt* rollback;
  bool done = false;
  ~Transaction() {
    if (!done) {
      // The result is ignored because SQLite may have rolled back by itself, for instance on a
      // full disk, and then there is no transaction left to end.
      sqlite3_step(rollback);
      sqlite3_reset(rollback);
    }
  }
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, Sync sync) : path_(path), sync_(sync) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle that carries the message, so the text is read
    // before the handle is closed. It is null only when memory ran out.
    error_ = "cannot open " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
    sqlite3_close(db_);
    db_ = nullptr;
    return;
  }
  // Set before the first query, so that reading the version and upgrading also wait for another
  // process instead of failing at once.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // Runs a script of one or more statements and stops at the first that fails, leaving its message
  // in error_.
  auto exec = [&](const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    error_ = path + ": " + (msg ? msg : "error");
    sqlite3_free(msg);
    return false;
  };
  // Stays -1 when the version cannot be read, which counts as a failure; a newly created file
  // reads as 0.
  int version = -1;
  {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      version = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  bool fine = version >= 0;
  if (!fine) error_ = path + ": " + sqlite3_errmsg(db_);
  if (fine && version > kSchemaVersion) {
    error_ = path + " holds schema " + std::to_string(version) + ", newer than this server's " +
             std::to_string(kSchemaVersion);
    fine = false;
  }
  // WAL lets readers go on while a run is written. FULL syncs the log at every commit, so a run answered
  // "accepted" (or a player given a token) outlives a power cut; NORMAL would only sync at checkpoints.
  const std::string level = sync_ == Sync::Full ? "FULL" : "NORMAL";
  fine = fine && exec(("PRAGMA journal_mode=WAL; PRAGMA synchronous=" + level + "; PRAGMA foreign_keys=ON;").c_str()) &&
         exec(("BEGIN; " + std::string(kSchema) + (version < 2 ? kSchema2 : "") + (version < 3 ? kSchema3 : "") + "PRAGMA user_version=" +
               std::to_string(kSchemaVersion) + "; COMMIT;")
                  .c_str()) &&
         Prepare() && (version >= 2 || Skeletons());
  if (!fine) {
    // Statements go first, because sqlite3_close refuses while one is open. The pointers are
    // nulled since the destructor will finalize them again, which does nothing on null.
    for (auto*& s : stmts_) sqlite3_finalize(s), s = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

SqliteStore::~SqliteStore() {
  for (auto* s : stmts_) sqlite3_finalize(s);
  sqlite3_close(db_);
}

// The players of a file older than skeletons get theirs (existing look-alikes keep their names).
bool SqliteStore::Skeletons() {
  // The skeleton is computed by NameSkeleton in C++, so plain SQL in kSchema2 cannot fill it and
  // leaves the column's default for this pass to replace. On failure the transaction stays open,
  // and the constructor ends it by closing the connection.
  sqlite3_stmt* read = nullptr;
  sqlite3_stmt* write = nullptr;
  bool fine = sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "SELECT key, name FROM players WHERE skeleton = ''", -1, &read, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db_, "UPDATE players SET skeleton = ?2 WHERE key = ?1", -1, &write, nullptr) == SQLITE_OK;
  while (fine && sqlite3_step(read) == SQLITE_ROW) {
    Bind(write, 1, Text(read, 0));
    Bind(write, 2, NameSkeleton(Text(read, 1)));
    // A failed update ends the loop through its condition; the statement is reset either way so
    // that it can be bound for the next player.
    fine = sqlite3_step(write) == SQLITE_DONE;
    sqlite3_reset(write);
  }
  sqlite3_finalize(read);
  sqlite3_finalize(write);
  fine = fine && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  if (!fine) error_ = std::string("cannot give players their skeletons: ") + sqlite3_errmsg(db_);
  return fine;
}

// Asks the connection itself instead of trusting sync_. SQLite numbers the levels 1 for NORMAL, 2
// for FULL and 3 for EXTRA; a query that fails leaves -1 and so answers false.
bool SqliteStore::SyncsEachCommit() {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = nullptr;
  int level = -1;
  if (sqlite3_prepare_v2(db_, "PRAGMA synchronous", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    level = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  return level >= 2;
}

bool SqliteStore::Prepare() {
  // Checks only the number of queries. Their order must match the Stmt enum as well, because Use
  // indexes by it: a query inserted in the middle needs its name at the same place in the enum.
  static_assert(sizeof kSql / sizeof kSql[0] == kStmtCount);
  for (int i = 0; i < kStmtCount; ++i) {
    // PERSISTENT tells SQLite that the statement will be kept for long. If one fails, the
    // constructor finalizes those already prepared.
    if (sqlite3_prepare_v3(db_, kSql[i], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[i], nullptr) != SQLITE_OK) {
      error_ = std::string("cannot prepare a query: ") + sqlite3_errmsg(db_);
      return false;
    }
  }
  return true;
}

// The message is the connection's latest error, so call this under mutex_ and before another query
// runs. The text is built before the stack unwinds, hence a Transaction's rollback cannot
// overwrite it.
void SqliteStore::Throw(const char* what) {
  throw StoreError(std::string("SQLite could not write ") + what + ": " + sqlite3_errmsg(db_));
}

// The statement is shared, so the caller must hold mutex_ and reset it when finished: one left in
// the middle of its rows keeps a read open on the database. Using the same Stmt again while still
// reading its rows would restart it.
sqlite3_stmt* SqliteStore::Use(Stmt s) {
  sqlite3_stmt* st = stmts_[s];
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  return st;
}

// Returns false, without an error, when the name is taken. The name counts as taken if its key or
// its skeleton is already stored, and a token hash already in use is turned down in the same way.
bool SqliteStore::CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kInsertPlayer);
  Bind(s, 1, NameKey(name));
  Bind(s, 2, name);
  sqlite3_bind_blob(s, 3, token.data(), static_cast<int>(token.size()), SQLITE_TRANSIENT);
  Bind(s, 4, date);
  Bind(s, 5, NameSkeleton(name));
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  if (rc != SQLITE_DONE) Throw("a new player");
  // An insert that was skipped still ends with SQLITE_DONE, so only the change count, 1 or 0,
  // tells whether the player was created.
  return sqlite3_changes(db_) == 1;
}

// The index finds the row, then the stored hash is compared once more. Its length is checked first
// because SameHash receives bare pointers and no size.
std::optional<std::string> SqliteStore::PlayerByToken(const TokenHash& token) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kPlayerByToken);
  sqlite3_bind_blob(s, 1, token.data(), static_cast<int>(token.size()), SQLITE_TRANSIENT);
  std::optional<std::string> name;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_bytes(s, 1) == static_cast<int>(token.size()) &&
      PlayerToken::SameHash(token.data(), static_cast<const uint8_t*>(sqlite3_column_blob(s, 1))))
    name = Text(s, 0);
  sqlite3_reset(s);
  return name;
}

// The caller holds mutex_, which is not recursive, so methods that already have the lock call this
// and not FindRun. The best and rank are those stored when the run was accepted, not today's. The
// true marks the answer as a stored one, where a new run gets false.
std::optional<RunAnswer> SqliteStore::FindRunLocked(const std::string& key, const std::string& runId) {
  sqlite3_stmt* s = Use(kFindRun);
  Bind(s, 1, key);
  Bind(s, 2, runId);
  std::optional<RunAnswer> a;
  if (sqlite3_step(s) == SQLITE_ROW)
    a = RunAnswer{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), sqlite3_column_int64(s, 2), true, Text(s, 3)};
  sqlite3_reset(s);
  return a;
}

std::optional<RunAnswer> SqliteStore::FindRun(const std::string& name, const std::string& runId) {
  std::lock_guard lock(mutex_);
  return FindRunLocked(NameKey(name), runId);
}

// Needs mutex_ held. Reads the best first and then works out its rank from the score and seq just
// read.
std::optional<ScoreEntry> SqliteStore::BestLocked(const std::string& key, const std::string& mode) {
  sqlite3_stmt* s = Use(kBestOf);
  Bind(s, 1, mode);
  Bind(s, 2, key);
  std::optional<ScoreEntry> e;
  int64_t seq = 0;
  if (sqlite3_step(s) == SQLITE_ROW) {
    e = ScoreEntry{0, Text(s, 0), sqlite3_column_int64(s, 1), Text(s, 2)};
    seq = sqlite3_column_int64(s, 3);
  }
  sqlite3_reset(s);
  if (!e) return e;
  // One plus the players on higher scores, plus those who reached the same score earlier. With 2
  // players on 900 and a best of 700 that one other player reached before, the rank is 1 + 2 + 1 =
  // 4.
  s = Use(kRankOf);
  Bind(s, 1, mode);
  Bind(s, 2, e->score);
  Bind(s, 3, seq);
  if (sqlite3_step(s) == SQLITE_ROW) e->rank = sqlite3_column_int64(s, 0);
  sqlite3_reset(s);
  return e;
}

// Only the ticket step of SubmitTicketRun can return nothing, and a run without a ticket skips it,
// so the dereference always has a value.
RunAnswer SqliteStore::SubmitRun(const std::string& name, const std::string& mode, const std::string& runId,
                                 int64_t score, const std::string& date, const std::string& digest) {
  return *SubmitTicketRun(name, mode, runId, "", score, date, digest);
}

// Decides and stores a run in one transaction. Returns nothing when the ticket cannot be used, the
// earlier answer when this player already sent this run id, and otherwise a new answer. A database
// error throws StoreError, and the rollback undoes the steps before it.
std::optional<RunAnswer> SqliteStore::SubmitTicketRun(const std::string& name, const std::string& mode,
                                                      const std::string& runId, const std::string& ticketId,
                                                      int64_t score, const std::string& date, const std::string& digest) {
  std::lock_guard lock(mutex_);
  const std::string key = NameKey(name);
  auto step = [this](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) Throw("a run");
    return rc;
  };
  // BEGIN IMMEDIATE takes the write lock at once. Another process therefore cannot change the best
  // between its being read and being raised, and the later writes need not wait for the lock.
  if (sqlite3_step(Use(kBegin)) != SQLITE_DONE) {
    sqlite3_reset(stmts_[kBegin]);
    Throw("a run");
  }
  sqlite3_reset(stmts_[kBegin]);
  Transaction tx{stmts_[kRollback]};
  // Comes before the ticket step, so a resend gets its answer even if its ticket has since been
  // deleted. The stored digest goes back with it, which lets the caller compare the two runs.
  if (auto seen = FindRunLocked(key, runId)) return *seen;  // the transaction rolls back: nothing written
  if (!ticketId.empty()) {
    sqlite3_stmt* t = Use(kUseTicket);
    Bind(t, 1, ticketId);
    Bind(t, 2, runId);
    step(t);
    // A row that matches counts as changed even if used_by already held this run id, so 0 means
    // that no ticket with this id was open to the run.
    if (sqlite3_changes(db_) != 1) return std::nullopt;  // gone, or another run's: rolled back
  }
  // Optional rather than 0, so that a first run scoring 0 still enters the board.
  std::optional<int64_t> before;
  sqlite3_stmt* s = Use(kBestOf);
  Bind(s, 1, mode);
  Bind(s, 2, key);
  if (sqlite3_step(s) == SQLITE_ROW) before = sqlite3_column_int64(s, 1);
  sqlite3_reset(s);
  // Strictly greater, the same test as in the upsert: repeating one's best keeps the earlier date
  // and seq, and with them the place among equals.
  if (!before || score > *before) {
    s = Use(kNextSeq);
    if (sqlite3_step(s) != SQLITE_ROW) {
      sqlite3_reset(s);
      Throw("a run");
    }
    // The first step of an UPDATE with RETURNING has already made its change, so one row is enough
    // and the reset does not undo it.
    const int64_t seq = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    s = Use(kUpsertBest);
    Bind(s, 1, mode);
    Bind(s, 2, key);
    Bind(s, 3, name);
    Bind(s, 4, score);
    Bind(s, 5, date);
    Bind(s, 6, seq);
    step(s);
    // Moves one player between scores. Going from 500 to 800 takes 1 from the row for 500 and adds
    // 1 to the row for 800; a row that drops to 0 stays and adds nothing to a rank. These rows
    // must change together with bests, or ranks drift.
    auto count = [&](int64_t at, int64_t change) {
      sqlite3_stmt* c = Use(kCountScore);
      Bind(c, 1, mode);
      Bind(c, 2, at);
      Bind(c, 3, change);
      step(c);
    };
    if (before) count(*before, -1);
    count(score, 1);
  }
  // Read inside the transaction and after the counts have moved, so the rank already includes this
  // run. A run below the best is answered with the older best and its present rank.
  const ScoreEntry best = BestLocked(key, mode).value_or(ScoreEntry{});
  RunAnswer a{score, best.score, best.rank, false, digest};
  s = Use(kInsertRun);
  Bind(s, 1, key);
  Bind(s, 2, runId);
  Bind(s, 3, a.score);
  Bind(s, 4, a.best);
  Bind(s, 5, a.rank);
  Bind(s, 6, digest);
  step(s);
  step(Use(kCommit));
  // Set only after COMMIT succeeded; if that step throws, the destructor still rolls back.
  tx.done = true;
  return a;
}

// Stores the whole batch or none of it: old tickets go first, the new ones are added, then each
// mode is cut back to maxHeld.
void SqliteStore::IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) {
  std::lock_guard lock(mutex_);
  const std::string key = NameKey(name);
  auto step = [this](sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) Throw("tickets");
  };
  if (sqlite3_step(Use(kBegin)) != SQLITE_DONE) {
    sqlite3_reset(stmts_[kBegin]);
    Throw("tickets");
  }
  sqlite3_reset(stmts_[kBegin]);
  Transaction tx{stmts_[kRollback]};
  // Kept a while past their end, so that a late run is told its ticket expired rather than unknown.
  sqlite3_stmt* s = Use(kForgetTickets);
  Bind(s, 1, key);
  Bind(s, 2, now - kTicketMemorySeconds);
  step(s);
  std::vector<std::string> modes;
  for (const Ticket& t : tickets) {
    s = Use(kInsertTicket);
    Bind(s, 1, t.id);
    Bind(s, 2, key);
    Bind(s, 3, t.mode);
    // The unsigned seed is stored as a signed integer with the same bits, and FindTicket casts it
    // back. The largest seed, for example, is held as -1.
    Bind(s, 4, static_cast<int64_t>(t.seed));
    Bind(s, 5, t.issued);
    Bind(s, 6, t.expires);
    step(s);
    // Each mode is noted once, so that the trimming below runs once per mode however many tickets
    // it got.
    if (std::find(modes.begin(), modes.end(), t.mode) == modes.end()) modes.push_back(t.mode);
  }
  // Runs after the inserts so that the new tickets count too. Only unused, unexpired ones are
  // counted, and those that expire last are kept: with maxHeld 3 and 5 such tickets, the 2 that
  // expire soonest are deleted. A maxHeld of 0 or less withdraws them all.
  for (const std::string& mode : modes) {
    s = Use(kWithdrawTickets);
    Bind(s, 1, key);
    Bind(s, 2, mode);
    Bind(s, 3, now);
    Bind(s, 4, static_cast<int64_t>(std::max(0, maxHeld)));
    step(s);
  }
  step(Use(kCommit));
  tx.done = true;
}

// Returns used and expired tickets as well, with their times and used_by, so the caller has to
// judge them. The player is given as the stored key, not as the name was typed.
std::optional<Ticket> SqliteStore::FindTicket(const std::string& id) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kFindTicket);
  Bind(s, 1, id);
  std::optional<Ticket> t;
  if (sqlite3_step(s) == SQLITE_ROW)
    t = Ticket{id, Text(s, 0), Text(s, 1), static_cast<uint64_t>(sqlite3_column_int64(s, 2)), sqlite3_column_int64(s, 3),
               sqlite3_column_int64(s, 4), Text(s, 5)};
  sqlite3_reset(s);
  return t;
}

// A name without a player row counts as not blocked.
bool SqliteStore::Blocked(const std::string& name) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kIsBlocked);
  Bind(s, 1, NameKey(name));
  const bool blocked = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) != 0;
  sqlite3_reset(s);
  return blocked;
}

// Returns false for an unknown player. Blocking someone twice returns true again, and the later
// statements then find nothing left to remove.
bool SqliteStore::Block(const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::string key = NameKey(name);
  // One transaction: the player is blocked, their bests leave every board (and the counts ranks are
  // summed from), their achievements go. Their runs stay, so a resend is still known as theirs.
  const char* sql[] = {
      "UPDATE players SET blocked = 1 WHERE key = ?1",
      "UPDATE score_counts SET players = players - 1 WHERE (mode, score) IN (SELECT mode, score FROM bests WHERE key = ?1)",
      "DELETE FROM bests WHERE key = ?1",
      "DELETE FROM achievements WHERE key = ?1",
  };
  if (sqlite3_step(Use(kBegin)) != SQLITE_DONE) {
    sqlite3_reset(stmts_[kBegin]);
    Throw("a block");
  }
  sqlite3_reset(stmts_[kBegin]);
  Transaction tx{stmts_[kRollback]};
  bool found = false;
  // The order matters: the counts are lowered from the player's rows in bests, so they must be
  // updated before those rows are deleted. A player has one best per mode, so taking 1 from each
  // matching count is exact.
  for (const char* q : sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, q, -1, &s, nullptr) != SQLITE_OK) Throw("a block");
    Bind(s, 1, key);
    const int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) Throw("a block");
    // Read straight after the first statement, because the next one replaces the change count.
    if (q == sql[0]) found = sqlite3_changes(db_) == 1;
    if (!found) return false;
  }
  if (sqlite3_step(Use(kCommit)) != SQLITE_DONE) Throw("a block");
  sqlite3_reset(stmts_[kCommit]);
  tx.done = true;
  return true;
}

// An empty string means healthy. The disk is checked first and without the lock; if statvfs itself
// fails, that check is skipped and the test write alone decides.
std::string SqliteStore::Problem() {
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  struct statvfs fs {};
  if (statvfs(folder.empty() ? "." : folder.c_str(), &fs) == 0) {
    // Widened before multiplying, so that the product cannot overflow where the block count is a
    // 32-bit type.
    const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (free < minFreeBytes) return "the disk is nearly full: " + std::to_string(free >> 20) + " MiB free";
  }
  // A write that goes all the way to the disk, as an accepted run's does.
  std::lock_guard lock(mutex_);
  char* msg = nullptr;
  // Outside a transaction this statement commits by itself. It has its own row in counters, so the
  // seq that orders bests is untouched.
  const int rc = sqlite3_exec(db_, "INSERT INTO counters (name, value) VALUES ('health', 1) "
                                   "ON CONFLICT (name) DO UPDATE SET value = value + 1", nullptr, nullptr, &msg);
  std::string problem;
  if (rc != SQLITE_OK) problem = std::string("the store cannot be written: ") + (msg ? msg : sqlite3_errstr(rc));
  sqlite3_free(msg);
  return problem;
}

// Ranks come from the position in the list. They agree with BestLocked because both order by score
// and then by seq, so equal scores still get different ranks. SQLite reads a negative limit as no
// limit.
std::vector<ScoreEntry> SqliteStore::Top(const std::string& mode, int limit) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kTop);
  Bind(s, 1, mode);
  Bind(s, 2, static_cast<int64_t>(limit));
  std::vector<ScoreEntry> out;
  while (sqlite3_step(s) == SQLITE_ROW)
    out.push_back(ScoreEntry{static_cast<int64_t>(out.size()) + 1, Text(s, 0), sqlite3_column_int64(s, 1), Text(s, 2)});
  sqlite3_reset(s);
  return out;
}

std::optional<ScoreEntry> SqliteStore::Best(const std::string& name, const std::string& mode) {
  std::lock_guard lock(mutex_);
  return BestLocked(NameKey(name), mode);
}

// Progress only rises: an equal or lower value leaves the stored progress and its date as they
// were.
void SqliteStore::RaiseAchievement(const std::string& name, const std::string& id, double progress,
                                   const std::string& date) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kRaiseAchievement);
  Bind(s, 1, NameKey(name));
  Bind(s, 2, id);
  sqlite3_bind_double(s, 3, progress);
  Bind(s, 4, date);
  sqlite3_step(s);
  sqlite3_reset(s);
}

std::vector<AchievementEntry> SqliteStore::Achievements(const std::string& name) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kAchievements);
  Bind(s, 1, NameKey(name));
  std::vector<AchievementEntry> out;
  while (sqlite3_step(s) == SQLITE_ROW) out.push_back(AchievementEntry{Text(s, 0), sqlite3_column_double(s, 1), Text(s, 2)});
  sqlite3_reset(s);
  return out;
}

// The first refusal for a reason creates its row at 1, and later ones add to it in the same
// statement, so nothing has to be read first.
void SqliteStore::CountRefusal(const std::string& reason) {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kCountRefusal);
  Bind(s, 1, reason);
  sqlite3_step(s);
  sqlite3_reset(s);
}

std::map<std::string, int64_t> SqliteStore::Refusals() {
  std::lock_guard lock(mutex_);
  sqlite3_stmt* s = Use(kRefusals);
  std::map<std::string, int64_t> out;
  while (sqlite3_step(s) == SQLITE_ROW) out[Text(s, 0)] = sqlite3_column_int64(s, 1);
  sqlite3_reset(s);
  return out;
}

}  // namespace hm
