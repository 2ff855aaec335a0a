// A score server of a test's own on a free loopback port: SQLite in a folder of the test's (or a store it
// brings), one replaying worker, a fixed date and clock, serving on a thread of its own until Stop.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "RunVerifier.h"
#include "ScoreServer.h"
#include "SqliteStore.h"
#include "TestSupport.h"

namespace hm::test {

struct LocalScoreServer {
  void StartIn(const TempDir& folder, ScoreServer::Settings settings = {}, RunVerifier::Settings verify = {},
               std::unique_ptr<ScoreStore> other = nullptr) {
    if (other) {
      store = std::move(other);
    } else {
      auto sqlite = std::make_unique<SqliteStore>(folder.File("scores.sqlite"));
      ASSERT_TRUE(sqlite->ok()) << sqlite->error();
      store = std::move(sqlite);
    }
    if (verify.workerProgram.empty()) verify.workerProgram = HM_SCORES_BIN;
    if (verify.workers == RunVerifier::Settings{}.workers) verify.workers = 1;
    verifier = std::make_unique<RunVerifier>(verify);
    settings.today = [] { return std::string("2026-12-23"); };
    settings.now = [this] { return now.load(); };
    server = std::make_unique<ScoreServer>(*store, *verifier, settings);
    port = server->Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    thread = std::thread([this] { server->Serve(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_read_timeout(30, 0);
    // Wait until it accepts connections.
    for (int i = 0; i < 200 && !client->Get("/v1/health"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void Stop() {
    if (server) server->Stop();
    if (thread.joinable()) thread.join();
  }
  /// Stops it and closes the store, before the test's folders go.
  void Close() {
    Stop();
    client.reset();
    server.reset();
    verifier.reset();
    store.reset();
  }

  /// The server's clock in Unix seconds (noon of its day); a test moves it on.
  std::atomic<int64_t> now{1798027200};
  std::unique_ptr<ScoreStore> store;
  std::unique_ptr<RunVerifier> verifier;
  std::unique_ptr<ScoreServer> server;
  std::unique_ptr<httplib::Client> client;
  std::thread thread;
  int port = 0;
};

}  // namespace hm::test
