/*
 * Runs a private redis-server as a child process for as long as the object lives. The constructor
 * finds the program on PATH, makes a folder, picks a port, spawns the server and polls it with
 * PING. `port_` is set only once a PING succeeds, so `ok()` stays false on every earlier exit,
 * with the reason in `error_`. The destructor uses `pid_` to stop and reap the child before it
 * removes the folder.
 */
#include "RedisProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace hm {
namespace {

// A port the kernel calls free now; the server binds it a moment later (a race only with another
// process doing the same, which then fails clearly).
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in a{};
  // `sin_port` stays 0 from the zeroed struct, which makes bind choose a port; getsockname then
  // reads it back.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

}  // namespace

std::string RedisProcess::FindProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // With "/usr/bin:/bin" (13 characters), `start` goes 0, 9, 14, and 14 ends the loop.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/redis-server";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

RedisProcess::RedisProcess() {
  const std::string program = FindProgram();
  if (program.empty()) {
    error_ = "redis-server is not installed (scripts/install-deps.sh test installs it)";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "hm-redis-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` then holds the real folder name.
  if (!mkdtemp(pattern.data())) {
    error_ = "cannot make a temporary folder";
    return;
  }
  dir_ = pattern;
  const int port = FreePort();
  // Without daemonizing, the server stays our direct child, so the spawned pid is the one to
  // signal and wait for.
  std::vector<std::string> args{program, "--port", std::to_string(port), "--bind", "127.0.0.1", "--save", "",
                                "--appendonly", "no", "--dir", dir_, "--daemonize", "no", "--logfile",
                                dir_ + "/redis.log"};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error_ = "cannot start " + program;
    return;
  }
  pid_ = pid;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    timeval t{0, 200000};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, t);
    bool up = false;
    if (c && !c->err) {
      auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
      // An error reply also proves a connection, but only a status reply counts as up.
      up = r && r->type == REDIS_REPLY_STATUS;
      if (r) freeReplyObject(r);
    }
    if (c) redisFree(c);
    if (up) {
      port_ = port;
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped; clearing the pid keeps the destructor from signalling a
      // number the system may have reused.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reached on timeout too, where `pid_` is still set and the destructor stops the server.
  error_ = "redis-server did not answer on port " + std::to_string(port) + " (see " + dir_ + "/redis.log)";
}

RedisProcess::~RedisProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    // Redis may decline to stop (while it writes its first append-only file): killed after a while.
    int status = 0;
    bool gone = false;
    // 250 tries 20 ms apart give about five seconds.
    for (int i = 0; i < 250 && !gone; ++i) {
      gone = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!gone) {
      kill(pid_, SIGKILL);
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  // After a failed start the folder stays, since `error_` points to the log in it.
  if (!dir_.empty() && ok()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

}  // namespace hm
