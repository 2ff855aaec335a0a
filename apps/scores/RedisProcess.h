// A throwaway redis-server for tests and the load test: started on a free loopback port with its files in
// a fresh temporary folder, no persistence, stopped (and the folder removed) when this object goes.
#pragma once

#include <string>

namespace hm {

class RedisProcess {
 public:
  /// Starts the server and waits until it answers (at most a few seconds); `ok()` tells whether it did.
  RedisProcess();
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  bool ok() const { return port_ > 0; }
  /// Why it could not start (the binary is missing, ...).
  const std::string& error() const { return error_; }
  /// "127.0.0.1:PORT".
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  /// The redis-server program on PATH, or "".
  static std::string FindProgram();

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string dir_;
  std::string error_;
};

}  // namespace hm
