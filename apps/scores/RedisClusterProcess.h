// A throwaway Redis Cluster for tests and the load test: three masters and a replica of each, started
// on free loopback ports with their files in a fresh temporary folder, joined with
// `redis-cli --cluster create`, and stopped (the folder removed) when this object goes.
#pragma once

#include <string>
#include <vector>

namespace hm {

class RedisClusterProcess {
 public:
  /// Starts the nodes, joins them and waits until every node sees every slot served (at most a
  /// minute); `ok()` tells whether it did.
  explicit RedisClusterProcess(int masters = 3, int replicasEach = 1);
  ~RedisClusterProcess();
  RedisClusterProcess(const RedisClusterProcess&) = delete;
  RedisClusterProcess& operator=(const RedisClusterProcess&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  /// One node's "127.0.0.1:PORT", to start from.
  std::string address() const { return nodes_.empty() ? "" : "127.0.0.1:" + std::to_string(nodes_[0].port); }
  /// Every node's "127.0.0.1:PORT".
  std::vector<std::string> addresses() const;

  /// Stops one node at once (SIGKILL), as a machine that fails; false when it was not running.
  bool Kill(const std::string& address);
  /// Starts a killed node again with its cluster file: it rejoins (as a replica, when its slots have
  /// been taken over meanwhile). False when it could not be started.
  bool Restart(const std::string& address);

  /// The redis-cli program on PATH, or "".
  static std::string FindCli();

 private:
  struct Node {
    int pid = -1;
    int port = 0;
    std::vector<std::string> args;
  };
  std::vector<Node> nodes_;
  std::string dir_;
  std::string error_;
  bool ok_ = false;
};

}  // namespace hm
