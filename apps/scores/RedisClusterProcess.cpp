/*
 * Runs a real Redis Cluster as child processes on the loopback address. The constructor starts one
 * server per node in its own folder, makes sure each port is answered by its own child, lets
 * redis-cli join them, and waits until all nodes agree and the masters' writes reach their
 * replicas. ok_ is set only as the last step; an earlier return leaves the reason in error_, and
 * the destructor stops what was started. A node's pid is its state: positive while it runs, -1
 * once killed. Its args are kept, so Restart brings it back on the same port and folder.
 */
#include "RedisClusterProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "RedisProcess.h"

extern char** environ;

namespace hm {
namespace {

// A port the kernel calls free now, and its cluster bus port (the port plus 10000) free too.
int FreePort() {
  // Tries again when the bus port is taken or out of range: 55535 is the highest port that still
  // fits, with its bus on 65535.
  for (int tries = 0; tries < 50; ++tries) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    // Closed so that the server can bind it. Another program may take the port in between, which
    // the constructor checks for once the node runs.
    close(fd);
    if (port <= 0 || port + 10000 > 65535) continue;
    const int bus = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in b{};
    b.sin_family = AF_INET;
    b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    b.sin_port = htons(static_cast<uint16_t>(port + 10000));
    const bool free = bind(bus, reinterpret_cast<sockaddr*>(&b), sizeof b) == 0;
    close(bus);
    if (free) return port;
  }
  return 0;
}

// Returns the first executable match in PATH order, or "". With "/usr/bin:/bin" it tries the part
// up to index 8, then the part from 9, and stops at 14, past the size of 13.
std::string OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// args[0] has to be a path, since posix_spawn does not search PATH. Returns the child's pid, which
// the caller has to wait for, or -1. `args` is a copy because argv needs writable strings.
int Spawn(std::vector<std::string> args, const std::string& log) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Actions run in the order added, so stderr joins the log that stdout was just opened on.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The reply to one command on a node, as text ("" when it does not answer).
std::string Ask(int port, const char* command) {
  timeval t{0, 300000};
  redisContext* c = redisConnectWithTimeout("127.0.0.1", port, t);
  std::string out;
  if (c && !c->err) {
    redisSetTimeout(c, t);
    auto* r = static_cast<redisReply*>(redisCommand(c, command));
    if (r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS))
      out.assign(r->str, r->len);
    if (r) freeReplyObject(r);
  }
  if (c) redisFree(c);
  return out;
}

// Whether a write on the master at `port` (to a key of one of its own slots) reaches `replicas` replicas
// within a tenth of a second.
bool Replicated(int port, int replicas) {
  timeval t{0, 500000};
  redisContext* c = redisConnectWithTimeout("127.0.0.1", port, t);
  bool done = false;
  if (c && !c->err) {
    redisSetTimeout(c, t);
    // Which slots this master holds is not known here, so keys are tried until it accepts one;
    // with three equal masters about one in three fits.
    for (int i = 0; i < 200 && !done; ++i) {
      const std::string key = "hm-cluster-ready-" + std::to_string(i);
      auto* set = static_cast<redisReply*>(redisCommand(c, "SET %s 1", key.c_str()));
      const bool mine = set && set->type == REDIS_REPLY_STATUS;
      if (set) freeReplyObject(set);
      if (!set) break;
      if (!mine) continue;  // MOVED: another master's key
      // WAIT counts the replicas that have this connection's earlier writes, so it must follow the
      // SET on the same connection.
      auto* w = static_cast<redisReply*>(redisCommand(c, "WAIT %d 100", replicas));
      done = w && w->type == REDIS_REPLY_INTEGER && w->integer >= replicas;
      if (w) freeReplyObject(w);
      if (auto* del = static_cast<redisReply*>(redisCommand(c, "DEL %s", key.c_str()))) freeReplyObject(del);
      // One accepted write settles this call; the constructor's loop asks again if the replicas
      // were not ready.
      break;
    }
  }
  if (c) redisFree(c);
  return done;
}

// Blocks until the child has exited and collects it, so no zombie is left. A signal that
// interrupts the wait only restarts it.
void Reap(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::string RedisClusterProcess::FindCli() { return OnPath("redis-cli"); }

// In the order the nodes were started; Kill and Restart find a node by this same text.
std::vector<std::string> RedisClusterProcess::addresses() const {
  std::vector<std::string> out;
  for (const Node& n : nodes_) out.push_back("127.0.0.1:" + std::to_string(n.port));
  return out;
}

RedisClusterProcess::RedisClusterProcess(int masters, int replicasEach) {
  const std::string server = RedisProcess::FindProgram(), cli = FindCli();
  if (server.empty() || cli.empty()) {
    error_ = "redis-server or redis-cli is not installed (scripts/install-deps.sh test installs them)";
    return;
  }
  // mkdtemp writes the folder's real name over the X's, so it needs a string it can change.
  std::string pattern = (std::filesystem::temp_directory_path() / "hm-redis-cluster-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make a temporary folder";
    return;
  }
  // Set only once the folder exists, as the destructor removes whatever this names.
  dir_ = pattern;
  // Three masters with one replica each make 3 * (1 + 1) = 6 nodes.
  const int count = masters * (1 + replicasEach);
  for (int i = 0; i < count; ++i) {
    Node n;
    n.port = FreePort();
    const std::string dir = dir_ + "/" + std::to_string(i);
    std::filesystem::create_directories(dir);
    // A short node timeout, so that a test's failover is over in seconds.
    n.args = {server, "--port", std::to_string(n.port), "--bind", "127.0.0.1", "--cluster-enabled", "yes",
                   "--cluster-config-file", dir + "/nodes.conf", "--cluster-node-timeout", "2000", "--save", "",
                   "--appendonly", "no", "--repl-diskless-sync-delay", "0", "--dir", dir, "--daemonize", "no",
                   "--logfile", dir + "/redis.log"};
    n.pid = Spawn(n.args, "/dev/null");
    nodes_.push_back(n);
    if (n.pid < 0 || n.port <= 0) {
      error_ = "cannot start " + server;
      return;
    }
  }
  // One deadline shared by all nodes, not ten seconds for each.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (Node& n : nodes_)
    for (;;) {
      // The node answers as itself (its pid): a free port is free only when asked, and a node that lost
      // its port to another program dies while that program answers there. Started again elsewhere.
      const std::string info = Ask(n.port, "INFO server");
      // The carriage return ends the number, so pid 123 does not match a line with 1234.
      if (info.find("process_id:" + std::to_string(n.pid) + "\r") != std::string::npos) break;
      int status = 0;
      // This also collects a child that has exited, after which its pid must not be signalled.
      bool gone = waitpid(n.pid, &status, WNOHANG) == n.pid;
      // Something answers, but not this child, so the child cannot serve the port and is replaced.
      // No answer at all may just mean it is still starting, so it is left to wait.
      if (!gone && !info.empty()) {
        kill(n.pid, SIGKILL);
        while (waitpid(n.pid, &status, 0) < 0 && errno == EINTR) {
        }
        gone = true;
      }
      if (gone) {
        n.port = FreePort();
        // Changed in the kept args too, because Restart starts the node from them.
        for (size_t i = 0; i + 1 < n.args.size(); ++i)
          if (n.args[i] == "--port") n.args[i + 1] = std::to_string(n.port);
        n.pid = Spawn(n.args, "/dev/null");
        if (n.pid < 0 || n.port <= 0) {
          error_ = "cannot start " + server;
          return;
        }
      }
      if (std::chrono::steady_clock::now() > until) {
        error_ = "a cluster node did not answer on port " + std::to_string(n.port);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  std::vector<std::string> create{cli, "--cluster", "create"};
  for (const std::string& a : addresses()) create.push_back(a);
  // stdin is /dev/null, so redis-cli must take its plan as accepted without asking.
  create.insert(create.end(), {"--cluster-replicas", std::to_string(replicasEach), "--cluster-yes"});
  const int pid = Spawn(create, dir_ + "/create.log");
  int status = 0;
  // Waits for redis-cli to finish; an end by signal counts as failure, like a nonzero exit.
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir_ + "/create.log", ec);
    // Keeps the end of the log, where the failure shows: of 5000 bytes it skips 3000 and reads the
    // last 2000.
    std::string log(ec ? 0 : std::min<uintmax_t>(size, 2000), '\0');
    if (FILE* f = std::fopen((dir_ + "/create.log").c_str(), "rb")) {
      if (size > log.size()) std::fseek(f, static_cast<long>(size - log.size()), SEEK_SET);
      log.resize(std::fread(log.data(), 1, log.size(), f));
      std::fclose(f);
    }
    error_ = "redis-cli --cluster create failed: " + log;
    return;
  }
  // Every node must see the cluster whole, and every replica have its master, before a test leans on it.
  const auto joined = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    // Starts afresh on each pass, so the cluster counts as ready only when every node passes in
    // the same round.
    bool all = true;
    for (const Node& n : nodes_) {
      const std::string info = Ask(n.port, "CLUSTER INFO");
      all = all && info.find("cluster_state:ok") != std::string::npos &&
            info.find("cluster_slots_ok:16384") != std::string::npos;
      const std::string role = Ask(n.port, "INFO replication");
      if (role.find("role:slave") != std::string::npos)
        all = all && role.find("master_link_status:up") != std::string::npos;
      // A replica whose link is up may still be a moment from taking its master's writes: each master
      // must have a write of its own acknowledged by its replicas (WAIT) before a test counts on them.
      if (all && role.find("role:master") != std::string::npos && replicasEach > 0) all = Replicated(n.port, replicasEach);
    }
    if (all) break;
    if (std::chrono::steady_clock::now() > joined) {
      error_ = "the cluster did not come together within a minute";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ok_ = true;
}

// SIGKILL leaves the node no chance to say goodbye, so the others notice only by their timeout.
// The child is collected before returning, and pid -1 lets Restart take the node and the
// destructor skip it. False when no running node has this address.
bool RedisClusterProcess::Kill(const std::string& address) {
  for (Node& n : nodes_)
    if ("127.0.0.1:" + std::to_string(n.port) == address && n.pid > 0) {
      kill(n.pid, SIGKILL);
      Reap(n.pid);
      n.pid = -1;
      return true;
    }
  return false;
}

// Takes only a node that Kill stopped. With the same folder it finds its nodes.conf again and
// comes back under its old identity.
bool RedisClusterProcess::Restart(const std::string& address) {
  for (Node& n : nodes_)
    if ("127.0.0.1:" + std::to_string(n.port) == address && n.pid < 0) {
      n.pid = Spawn(n.args, "/dev/null");
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      // A node still loading answers with an error, which Ask turns into "", so the wait goes on.
      // PONG shows that the node answers, not that the cluster has taken it back.
      while (n.pid > 0 && Ask(n.port, "PING") != "PONG") {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return n.pid > 0;
    }
  return false;
}

// All nodes get SIGTERM before any is waited for, so they shut down side by side.
RedisClusterProcess::~RedisClusterProcess() {
  for (Node& n : nodes_)
    if (n.pid > 0) kill(n.pid, SIGTERM);
  for (Node& n : nodes_) {
    if (n.pid <= 0) continue;
    int status = 0;
    bool gone = false;
    // 250 steps of 20 ms give a node about five seconds before it is killed.
    for (int i = 0; i < 250 && !gone; ++i) {
      gone = waitpid(n.pid, &status, WNOHANG) == n.pid;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!gone) {
      kill(n.pid, SIGKILL);
      Reap(n.pid);
    }
  }
  // Comes after every child has ended, as they keep their logs and settings here. The error code
  // keeps a failed removal from throwing out of the destructor.
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

}  // namespace hm
