// The store for more than one server: Redis or Valkey through hiredis. A mode's board is one sorted set
// (member: the player's name, score: the best with the order it was reached in folded in, so that ties
// go to the earlier), raised with ZADD GT so a worse run never lowers it;
// ranks and pages are ZREVRANK and ZREVRANGE. Writes that must be atomic (a run and its answer, a new
// player and its token) are one Lua script each. A small pool of connections, each call holding one for
// its commands, so that concurrent reads do not queue behind one round trip; a lost connection is opened
// again on its next use, and a call that fails throws StoreError (answered 503).
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScoreStore.h"

struct redisContext;
struct redisReply;

namespace hm {

class RedisCluster;

class RedisStore final : public ScoreStore {
 public:
  /// How long an accepted run's id is remembered, so that a resend is answered as a duplicate. A resend
  /// later than this is verified again and answers as a new run, but cannot raise the board: a best
  /// only rises, and it is the same score.
  static constexpr int64_t kRunMemorySeconds = 14 * 24 * 3600;

  /// Connections held at most: enough for the HTTP threads' reads to overlap, few enough for a Redis
  /// shared by several servers.
  static constexpr int kDefaultConnections = 8;

  /// `address` is "host:port"; every key starts with `prefix` and a colon.
  RedisStore(const std::string& address, const std::string& prefix, int connections = kDefaultConnections);
  ~RedisStore() override;
  RedisStore(const RedisStore&) = delete;
  RedisStore& operator=(const RedisStore&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  /// Whether `address` is a node of a Redis Cluster: then every call is routed by its keys' slots, and
  /// the keys carry hash tags (RedisStoreCluster.cpp).
  bool Clustered() const { return cluster_ != nullptr; }

  const char* Kind() const override { return "redis"; }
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
  std::vector<ScoreEntry> Top(const std::string& mode, int limit) override;
  std::optional<ScoreEntry> Best(const std::string& name, const std::string& mode) override;
  void RaiseAchievement(const std::string& name, const std::string& id, double progress,
                        const std::string& date) override;
  std::vector<AchievementEntry> Achievements(const std::string& name) override;
  void ForgetDayBoards(const std::string& day) override;
  void CountRefusal(const std::string& reason) override;
  std::map<std::string, int64_t> Refusals() override;
  void KeepRecording(const KeptRecording& r) override;
  std::optional<KeptRecording> Recording(const std::string& runId) override;
  std::vector<KeptRecording> Recordings(const std::string& mode) override;
  void ForgetRecordings(const std::vector<std::string>& runIds) override;
  /// Empty when Redis keeps what it is told across a restart (an append-only file synced at least every
  /// second); otherwise what it loses and what to set. The server warns with it at start.
  std::string DurabilityWarning();
  /// Redis replicates after it answers, so a write it acknowledged can be lost in a failover: with
  /// `replicas` > 0, an accepted run is answered only once that many replicas have it (WAIT, at most
  /// `ms`), and otherwise throws StoreError (503: the client sends it again).
  void SetReplicaWait(int replicas, int ms) {
    waitReplicas_ = replicas;
    waitMs_ = ms;
  }
  /// Bytes the server holds (INFO memory), for the load test's figures.
  int64_t UsedMemory();

 private:
  struct Reply;
  /// One connection of the pool, held by one call until it returns (waits while all are in use).
  class Lease {
   public:
    explicit Lease(RedisStore& store);
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    redisContext*& ctx() { return ctx_; }

   private:
    RedisStore& store_;
    redisContext* ctx_ = nullptr;
  };
  /// Sends one command (every argument binary-safe) on `c` and returns its reply; throws StoreError.
  Reply Command(Lease& c, const std::vector<std::string>& args);
  /// A new connection, or nullptr (and `why` set).
  redisContext* Connect(std::string& why) const;
  std::string Key(const std::string& a) const { return cluster_ ? TaggedKey(a) : prefix_ + ":" + a; }
  /// In a cluster: a key with the hash tag of what it belongs to, so that a script's keys share a slot.
  std::string TaggedKey(const std::string& a) const;
  /// In a cluster, where a script may touch one slot only, the writes that span two are steps.
  bool ClusterCreatePlayer(const std::string& name, const TokenHash& token, const std::string& date);
  std::optional<RunAnswer> ClusterSubmitRun(const std::string& name, const std::string& mode, const std::string& runId,
                                            const std::string& ticketId, int64_t score, const std::string& date,
                                            const std::string& digest);
  /// A ticket's key: in a cluster, in its player's slot (`playerKey`, a NameKey).
  std::string TicketKey(const std::string& playerKey, const std::string& id) const;
  bool ClusterBlock(const std::string& name);
  /// The day's boards a cluster holds (by name, "<mode>@<day>"), and letting those before `day` go.
  std::vector<std::string> ClusterDayBoards();
  void ClusterForgetDayBoards(const std::string& day);

  std::string host_;
  int port_ = 6379;
  std::string prefix_;
  bool ok_ = false;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<redisContext*> idle_;  // connected or not (nullptr): opened on use
  std::string error_;
  std::shared_ptr<RedisCluster> cluster_;  // set when the server is a cluster node
  int waitReplicas_ = 0, waitMs_ = 0;
  /// After a write on `c`: throws unless `waitReplicas_` replicas have it.
  void AwaitReplicas(Lease& c);
};

}  // namespace hm
