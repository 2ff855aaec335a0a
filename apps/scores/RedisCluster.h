// Slot routing over hiredis for a Redis Cluster: hiredis speaks to one node only, and Debian carries no
// cluster client for C or C++, so this keeps the cluster's slot map (CLUSTER SLOTS), sends each command
// to the master of its key's slot (CRC16 of the key or of its {hash tag}, mod 16384), follows MOVED (the
// map is read again) and ASK (ASKING first, the map kept), and while a failover is under way (a node
// unreachable, CLUSTERDOWN, TRYAGAIN) reads the map again and retries for a bounded time. Connections
// are kept per node for reuse; safe to call from several threads at once. A single server (cluster
// support off) is taken as one node holding every slot, so callers need not tell the two apart.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;
struct redisReply;

namespace hm {

class RedisCluster {
 public:
  static constexpr int kSlots = 16384;
  using Reply = std::unique_ptr<redisReply, void (*)(void*)>;

  /// `seed` is any node's "host:port"; the map is read from it. `ok()` tells whether that worked.
  explicit RedisCluster(const std::string& seed, std::chrono::milliseconds retryFor = std::chrono::seconds(15));
  ~RedisCluster();
  RedisCluster(const RedisCluster&) = delete;
  RedisCluster& operator=(const RedisCluster&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  /// The slot of a key: the CRC16 of its hash tag (the text between the first "{" and the next "}",
  /// when not empty) or of the whole key.
  static int Slot(std::string_view key);

  /// Sends one command to the master of `key`'s slot (any master when `key` is empty) and returns its
  /// reply, an error reply included unless it is a redirection; throws StoreError when no node answers
  /// within the retry time.
  Reply Command(const std::vector<std::string>& args, std::string_view key);
  /// The same, then WAIT on the same connection for `replicas` replicas to have it (at most `ms`);
  /// `acked` is how many did.
  Reply CommandAndWait(const std::vector<std::string>& args, std::string_view key, int replicas, int ms, long long& acked);

  /// Every master's "host:port", as the map has them now.
  std::vector<std::string> Masters();

  /// Redirections followed since the start (for tests and metrics).
  uint64_t Moved() const { return moved_; }
  uint64_t Asked() const { return asked_; }

 private:
  /// Reads the map from any node that answers; false when none does.
  bool Refresh(std::string& why);
  redisContext* Take(const std::string& node, std::string& why);
  void Give(const std::string& node, redisContext* c);
  Reply Send(const std::vector<std::string>& args, std::string_view key, int replicas, int ms, long long* acked);
  static std::string NodeOf(const std::string& redirection, const std::string& fallbackHost);

  const std::string seed_;
  const std::chrono::milliseconds retryFor_;
  bool ok_ = false;
  std::string error_;
  std::mutex mapMutex_;
  std::vector<std::string> slots_;  // master of each slot, "host:port" ("" while unknown)
  std::vector<std::string> known_;  // every node seen, to read the map from when the seed is gone
  std::mutex poolMutex_;
  std::map<std::string, std::vector<redisContext*>> idle_;
  std::atomic<uint64_t> moved_{0}, asked_{0};
};

}  // namespace hm
