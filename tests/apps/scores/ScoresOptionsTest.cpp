/*
 * Checks the score server's command line at two levels: the parser is called in process with
 * argument lists, and the built binary is run as a child process. The parser reports a bad
 * argument as text in the error field of the options it returns, so an empty error means the list
 * was accepted. The process tests judge the program by its exit status, its output and the SQLite
 * file in its data folder. Each of them works in a temporary folder of its own and, where it lets
 * the server listen, asks for port 0, so no fixed port has to be free.
 */
#include "ScoresOptions.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "PlayerToken.h"
#include "SqliteStore.h"
#include "TestSupport.h"

// POSIX leaves this declaration to the program. It stands outside the namespaces because inside
// them it would name a different variable, not the C library's.
extern char** environ;

namespace hm {
namespace {

TEST(ScoresOptionsTest, DefaultsAndChecks) {
  ScoresOptions o = ParseScoresOptions({"--data-dir", "d"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 8470);
  EXPECT_FALSE(o.isPublic);
  EXPECT_EQ(o.store, "sqlite");
  o = ParseScoresOptions({"--data-dir", "d", "--cors-origin", "https://a.example", "--cors-origin", "https://b.example"});
  // A repeated option adds to the list in the order given, where a parser that kept the last value
  // would return only b.example.
  EXPECT_EQ(o.corsOrigins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_TRUE(o.trustedProxies.empty()) << "no proxy trusted unless named";
  o = ParseScoresOptions({"--data-dir", "d", "--trusted-proxy", "10.0.0.5", "--trusted-proxy", "::1"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.trustedProxies, (std::vector<std::string>{"10.0.0.5", "::1"}));
  EXPECT_TRUE(ParseScoresOptions({"--store", "redis"}).error.empty()) << "Redis needs no data folder";
  o = ParseScoresOptions({"--data-dir", "d", "--connections-per-address", "4", "--header-seconds", "2.5",
                          "--body-seconds", "7", "--block", "Ann"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.connectionsPerAddress, 4);
  // 2.5, like the 0.5 further down, has an exact binary form, so plain equality is enough here.
  EXPECT_EQ(o.headerSeconds, 2.5);
  EXPECT_EQ(o.bodySeconds, 7);
  EXPECT_EQ(o.block, "Ann");
  EXPECT_EQ(o.role, "both") << "one process by default";
  o = ParseScoresOptions({"--store", "redis", "--role", "verifier", "--claim-idle", "5", "--max-tries", "4"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.role, "verifier");
  EXPECT_EQ(o.claimIdleSeconds, 5);
  EXPECT_EQ(o.maxTries, 4);
  o = ParseScoresOptions({"--store", "redis", "--ticket-secret", "/s/secret", "--ticket-days", "3", "--tickets-held", "2",
                          "--ticket-slack", "60"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.ticketSecret, "/s/secret");
  EXPECT_EQ(o.ticketDays, 3);
  EXPECT_EQ(o.ticketsHeld, 2);
  EXPECT_EQ(o.ticketSlackSeconds, 60);
  EXPECT_EQ(ParseScoresOptions({"--data-dir", "d"}).dayGraceHours, 24) << "a day's offline runs count a day after it";
  EXPECT_EQ(ParseScoresOptions({"--data-dir", "d", "--day-grace-hours", "6"}).dayGraceHours, 6);
  // 145 is one hour more than six full days (6 × 24 = 144). Only the refusal of 145 is pinned
  // here, not the acceptance of 144.
  EXPECT_NE(ParseScoresOptions({"--data-dir", "d", "--day-grace-hours", "145"}).error, "") << "past the days kept";
  EXPECT_EQ(ParseScoresOptions({"--data-dir", "d"}).ticketDays, 14) << "two weeks of offline play by default";
  o = ParseScoresOptions({"--data-dir", "d", "--frames-per-stair", "600", "--frame-slack", "3600", "--player-replay-rate",
                          "0.5", "--player-replay-burst", "2", "--address-replay-rate", "1", "--address-replay-burst", "8"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.framesPerStair, 600);
  EXPECT_EQ(o.frameSlack, 3600);
  EXPECT_EQ(o.playerReplayPerSecond, 0.5);
  EXPECT_EQ(o.playerReplayBurst, 2);
  EXPECT_EQ(o.addressReplayPerSecond, 1);
  EXPECT_EQ(o.addressReplayBurst, 8);
  o = ParseScoresOptions({"--data-dir", "d", "--kept-recordings", "20", "--kept-recording-mib", "5"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.keptRecordings, 20);
  EXPECT_EQ(o.keptRecordingMiB, 5);
  EXPECT_NE(ParseScoresOptions({"--data-dir", "d", "--kept-recordings", "-1"}).error, "");
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  // The check below sees only that some error was set, not which one, so each list must break a
  // single rule. That is why the unknown role comes with the redis store: without a data folder or
  // redis, the missing folder alone would make the case pass.
  for (const Case& c : {Case{{}, "the SQLite store needs a folder"}, Case{{"--data-dir", "d", "--store", "mysql"}, "unknown store"},
                        Case{{"--data-dir", "d", "--workers", "0"}, "no worker"},
                        Case{{"--data-dir", "d", "--max-frames", "100000001"}, "past the headless frame limit"},
                        Case{{"--data-dir", "d", "--port", "70000"}, "no such port"},
                        Case{{"--data-dir", "d", "--max-body-mib", "0"}, "no body at all"},
                        Case{{"--data-dir", "d", "--trusted-proxy", "proxy.example"}, "a proxy by address only"},
                        Case{{"--data-dir", "d", "--connections-per-address", "0"}, "no connection at all"},
                        Case{{"--data-dir", "d", "--header-seconds", "0"}, "no time for headers"},
                        Case{{"--data-dir", "d", "--role", "front"}, "a front's queue lives in Redis"},
                        Case{{"--store", "redis", "--role", "cook"}, "no such role"},
                        Case{{"--data-dir", "d", "--metrics-from", "scraper.example"}, "a scraper by address only"},
                        Case{{"--data-dir", "d", "--tickets-held", "0"}, "no ticket to hold"},
                        Case{{"--data-dir", "d", "--ticket-days", "0"}, "tickets that never last"},
                        Case{{"--data-dir", "d", "--frames-per-stair", "0"}, "no frame for a stair"},
                        Case{{"--data-dir", "d", "--player-replay-burst", "0"}, "no replay at all"}}) {
    SCOPED_TRACE(c.why);
    EXPECT_NE(ParseScoresOptions(c.args).error, "");
  }
}

// The server itself refuses to listen beyond loopback unless told to, before it opens any store.
TEST(ScoresOptionsTest, TheServerRefusesAnAddressBeyondLoopbackWithoutPublic) {
  test::TempDir dir;
  const std::string cmd = std::string(HM_SCORES_BIN) + " --host 0.0.0.0 --port 0 --data-dir " + dir.path() + " 2>" +
                          dir.File("err.txt");
  // A server that accepted the address would go on running, and this call would not return.
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // The exact code matters: a shell that can't find the program exits with 127, which a check for
  // any nonzero status would take for a refusal.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  auto err = test::ReadAll(dir.File("err.txt"));
  ASSERT_TRUE(err);
  EXPECT_NE(std::string(err->begin(), err->end()).find("--public"), std::string::npos);
  // No database file shows that the refusal came before the store was opened.
  EXPECT_FALSE(std::filesystem::exists(dir.File("scores.sqlite")));
}

// The command that blocks a cheater works on the store the server uses, and says when there is no such
// player.
TEST(ScoresOptionsTest, TheBlockCommandTakesAPlayerOffTheBoards) {
  test::TempDir dir;
  {
    // The inner scope destroys this store before the command runs, so the other process works on
    // the file alone.
    SqliteStore store(dir.File("scores.sqlite"));
    ASSERT_TRUE(store.ok()) << store.error();
    ASSERT_TRUE(store.CreatePlayer("Ann", PlayerToken::Hash("a"), "2026-12-01"));
    ASSERT_TRUE(store.CreatePlayer("Bob", PlayerToken::Hash("b"), "2026-12-01"));
    store.SubmitRun("Ann", "classic", "cheat-run-000000001", 9999, "2026-12-01", "d");
    store.SubmitRun("Bob", "classic", "fair-run-0000000001", 12, "2026-12-01", "d");
  }
  // Returns the command's exit status, or -1 if it was ended by a signal; exit statuses run from 0
  // to 255, so -1 can't be mistaken for one. The quotes keep the name a single shell word.
  auto run = [&](const std::string& name) {
    const std::string cmd = std::string(HM_SCORES_BIN) + " --data-dir " + dir.path() + " --block '" + name + "' >" +
                            dir.File("out.txt") + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("Ann"), 0);
  EXPECT_EQ(run("Nobody"), 1);
  // Opened anew, so the checks read what the command left in the file and not state held from
  // before.
  SqliteStore store(dir.File("scores.sqlite"));
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_TRUE(store.Blocked("Ann"));
  const std::vector<ScoreEntry> top = store.Top("classic", 10);
  // Ann's 9999 would stand above Bob's 12 if she were still listed, so one entry named Bob shows
  // that hers is gone.
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].name, "Bob");
}

// The command in docs/score-server.md: the program listens on loopback with its SQLite file in the data
// folder, answers, and stops cleanly on SIGTERM.
TEST(ScoresOptionsTest, TheProgramServesOnLoopbackAndStopsOnTerm) {
  test::TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The data subfolder isn't created here; the database found in it later shows that the program
  // makes it.
  std::vector<std::string> args{HM_SCORES_BIN, "--port", "0", "--workers", "1", "--data-dir", dir.File("data")};
  std::vector<char*> argv;
  // These pointers borrow the strings in args, which must stay alive and unchanged until the
  // spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, with 0 for success, and does not search PATH.
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds the write end, the pipe never reaches its end, and the read loop below
  // would hang if the server died before printing a line.
  close(out[1]);
  // A failed check below still stops the server.
  struct Reap {
    pid_t pid;
    ~Reap() {
      // The guard matters because kill with a pid of -1 signals every process the user may signal.
      // Waiting after the kill leaves no zombie behind.
      if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }
  } reap{pid};
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  // With exceptions off, bad JSON gives a discarded value that is not an object, so the next check
  // fails and prints the line received.
  const nlohmann::json started = nlohmann::json::parse(line, nullptr, false);
  ASSERT_TRUE(started.is_object()) << line;
  const std::string address = started.value("listening", "");
  ASSERT_EQ(address.rfind("http://127.0.0.1:", 0), 0u) << address;
  httplib::Client client(address);
  auto health = client.Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(nlohmann::json::parse(health->body)["store"], "sqlite");
  auto player = client.Post("/v1/players", R"({"name":"Ann"})", "application/json");
  ASSERT_TRUE(player);
  EXPECT_EQ(player->status, 201);
  EXPECT_TRUE(std::filesystem::exists(dir.File("data/scores.sqlite")));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // The child has been reaped and its pid may be reused, so the guard is disarmed before any later
  // check can return.
  reap.pid = -1;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace hm
