// One suite for both stores: whatever the server sees must not depend on which one is behind it.
#include <gtest/gtest.h>

#include <hiredis/hiredis.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <thread>

#include "DayStaircase.h"
#include "PlayerToken.h"
#include "RedisClusterProcess.h"
#include "RedisProcess.h"
#include "RedisStore.h"
#include "SqliteStore.h"
#include "TestSupport.h"

namespace hm {
namespace {

// Each backend offers Open and skip, which is all the fixture asks of it. The file belongs to the
// backend, not to the store, so a second Open finds what an earlier store wrote.
struct SqliteBackend {
  test::TempDir dir;
  std::unique_ptr<ScoreStore> Open() {
    auto s = std::make_unique<SqliteStore>(dir.File("scores.sqlite"));
    EXPECT_TRUE(s->ok()) << s->error();
    return s;
  }
  // Stays empty, because SQLite needs no separate program and its tests are not skipped.
  std::string skip;
};

// The process lives as long as the backend, so a store can be closed and another opened on the
// same data. It is declared before skip, whose initializer reads its error text.
struct RedisBackend {
  RedisProcess redis;
  std::unique_ptr<ScoreStore> Open() {
    auto s = std::make_unique<RedisStore>(redis.address(), "t");
    EXPECT_TRUE(s->ok()) << s->error();
    return s;
  }
  // Skipped only without the program; one that is installed and does not start is a failure.
  std::string skip = RedisProcess::FindProgram().empty() ? redis.error() : "";
};

// The same store against a cluster of three masters and three replicas of the test's own.
struct RedisClusterBackend {
  RedisClusterProcess cluster;
  std::unique_ptr<ScoreStore> Open() {
    EXPECT_TRUE(cluster.ok()) << cluster.error();
    auto s = std::make_unique<RedisStore>(cluster.address(), "t");
    EXPECT_TRUE(s->ok()) << s->error();
    EXPECT_TRUE(s->Clustered()) << "every call goes by its slot";
    return s;
  }
  std::string skip = RedisProcess::FindProgram().empty() || RedisClusterProcess::FindCli().empty() ? cluster.error() : "";
};

// Every test gets a new backend and so starts with an empty store. The tests reach these members
// through this->, because the base class depends on a template parameter and its names are not
// found otherwise.
template <class Backend>
struct ScoreStoreTest : ::testing::Test {
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so the bodies use store
    // without checking it.
    if (!backend.skip.empty()) GTEST_SKIP() << backend.skip;
    store = backend.Open();
    ASSERT_TRUE(store) << "the store did not open";
  }
  TokenHash Token(const char* text) { return PlayerToken::Hash(text); }
  // The token is the hash of the name, so a test can find the player again with Token and the same
  // name. The assertion leaves only this helper, not the test that called it.
  void Player(const std::string& name) { ASSERT_TRUE(store->CreatePlayer(name, Token(name.c_str()), "2026-12-01")); }

  // Declared before store so that it is destroyed after it: the store closes while its file or
  // Redis process still exists.
  Backend backend;
  std::unique_ptr<ScoreStore> store;
};

using Backends = ::testing::Types<SqliteBackend, RedisBackend, RedisClusterBackend>;
// Runs each test below once for each backend, with the same expectations.
TYPED_TEST_SUITE(ScoreStoreTest, Backends);

TYPED_TEST(ScoreStoreTest, NamesAreUniqueWithoutRegardToCaseAndTokensFindTheirPlayer) {
  ScoreStore& s = *this->store;
  // Each attempt brings a token of its own, so one left behind by a refused sign-up would be found
  // by the lookups below.
  EXPECT_TRUE(s.CreatePlayer("Ann", this->Token("a"), "2026-12-01"));
  EXPECT_FALSE(s.CreatePlayer("Ann", this->Token("b"), "2026-12-01"));
  EXPECT_FALSE(s.CreatePlayer("aNN", this->Token("c"), "2026-12-01"));
  EXPECT_EQ(s.PlayerByToken(this->Token("a")), "Ann");
  EXPECT_EQ(s.PlayerByToken(this->Token("b")), std::nullopt) << "a refused sign-up leaves no token behind";
  EXPECT_EQ(s.PlayerByToken(this->Token("c")), std::nullopt);
}

TYPED_TEST(ScoreStoreTest, ABestOnlyRisesAndKeepsTheDayItWasSet) {
  this->Player("Ann");
  ScoreStore& s = *this->store;
  RunAnswer first = s.SubmitRun("Ann", "classic", "run-0000000000001", 50, "2026-12-01", "d");
  EXPECT_EQ(first.score, 50);
  EXPECT_EQ(first.best, 50);
  EXPECT_EQ(first.rank, 1);
  EXPECT_FALSE(first.duplicate);
  RunAnswer worse = s.SubmitRun("Ann", "classic", "run-0000000000002", 20, "2026-12-02", "d");
  EXPECT_EQ(worse.score, 20);
  EXPECT_EQ(worse.best, 50);
  auto best = s.Best("Ann", "classic");
  ASSERT_TRUE(best);
  EXPECT_EQ(best->score, 50);
  EXPECT_EQ(best->date, "2026-12-01");
  s.SubmitRun("Ann", "classic", "run-0000000000003", 80, "2026-12-03", "d");
  best = s.Best("ann", "classic");
  ASSERT_TRUE(best) << "names are looked up without regard to case";
  EXPECT_EQ(best->name, "Ann");
  EXPECT_EQ(best->score, 80);
  EXPECT_EQ(best->date, "2026-12-03");
  EXPECT_EQ(s.Best("Ann", "hardcore"), std::nullopt) << "modes keep separate boards";
  EXPECT_EQ(s.Best("Bob", "classic"), std::nullopt);
}

TYPED_TEST(ScoreStoreTest, ARunIdIsCountedOnceAndAnsweredAgainAsADuplicate) {
  this->Player("Ann");
  this->Player("Bob");
  ScoreStore& s = *this->store;
  EXPECT_EQ(s.FindRun("Ann", "run-0000000000001"), std::nullopt);
  RunAnswer a = s.SubmitRun("Ann", "classic", "run-0000000000001", 30, "2026-12-01", "d");
  // The same id again, even with another score, changes nothing and gets the first answer.
  RunAnswer again = s.SubmitRun("Ann", "classic", "run-0000000000001", 99, "2026-12-02", "d");
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(again.score, a.score);
  EXPECT_EQ(again.best, a.best);
  EXPECT_EQ(again.rank, a.rank);
  EXPECT_EQ(s.Best("Ann", "classic")->score, 30);
  auto found = s.FindRun("Ann", "run-0000000000001");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->duplicate);
  EXPECT_EQ(found->score, 30);
  // Run ids are each player's own.
  EXPECT_FALSE(s.SubmitRun("Bob", "classic", "run-0000000000001", 10, "2026-12-01", "d").duplicate);
}

TYPED_TEST(ScoreStoreTest, RacingSubmissionsOfOneRunCountItOnce) {
  this->Player("Ann");
  ScoreStore& s = *this->store;
  std::vector<RunAnswer> answers(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = s.SubmitRun("Ann", "classic", "run-race-000000001", 40, "2026-12-01", "d"); });
  for (auto& t : threads) t.join();
  int counted = 0;
  for (const RunAnswer& a : answers) counted += !a.duplicate;
  EXPECT_EQ(counted, 1);
}

// A ticket is kept as issued, used by one run only, in the same write as the run; a player holds the
// newest few of each mode.
TYPED_TEST(ScoreStoreTest, ATicketIsUsedByOneRunInTheSameWriteAsTheRun) {
  this->Player("Ann");
  ScoreStore& s = *this->store;
  const int64_t now = 1798027200;
  auto ticket = [&](const std::string& id, const std::string& mode, int64_t issued) {
    return Ticket{id, "", mode, 1234567890123456789ull, issued, issued + 14 * 86400, ""};
  };
  const std::string a(32, 'a'), b(32, 'b');
  s.IssueTickets("Ann", {ticket(a, "classic", now), ticket(b, "classic", now)}, 8, now);
  auto kept = s.FindTicket(a);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->owner, "ann");
  EXPECT_EQ(kept->mode, "classic");
  EXPECT_EQ(kept->seed, 1234567890123456789ull) << "a seed of 63 bits comes back whole";
  EXPECT_EQ(kept->issued, now);
  EXPECT_EQ(kept->expires, now + 14 * 86400);
  EXPECT_EQ(kept->usedBy, "");
  EXPECT_EQ(s.FindTicket(std::string(32, 'c')), std::nullopt);

  auto first = s.SubmitTicketRun("Ann", "classic", "run-ticket-000000001", a, 40, "2026-12-01", "d1");
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->duplicate);
  EXPECT_EQ(s.FindTicket(a)->usedBy, "run-ticket-000000001");
  // Another run on the used ticket writes nothing: not the run, not its score.
  EXPECT_EQ(s.SubmitTicketRun("Ann", "classic", "run-ticket-000000002", a, 90, "2026-12-01", "d2"), std::nullopt);
  EXPECT_EQ(s.FindRun("Ann", "run-ticket-000000002"), std::nullopt);
  EXPECT_EQ(s.Best("Ann", "classic")->score, 40);
  // The same run again is its duplicate; a ticket that is gone takes no run.
  auto again = s.SubmitTicketRun("Ann", "classic", "run-ticket-000000001", a, 40, "2026-12-01", "d1");
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->duplicate);
  EXPECT_EQ(s.SubmitTicketRun("Ann", "classic", "run-ticket-000000003", std::string(32, 'c'), 50, "2026-12-01", "d"),
            std::nullopt);
  EXPECT_EQ(s.Best("Ann", "classic")->score, 40);

  // Held at most three a mode: the oldest unused go, the used one and the other mode's stay.
  std::vector<Ticket> more;
  for (char c : std::string("defg")) more.push_back(ticket(std::string(32, c), "classic", now + (c - 'a')));
  s.IssueTickets("Ann", {ticket(std::string(32, 'h'), "hardcore", now)}, 3, now);
  s.IssueTickets("Ann", more, 3, now + 10);
  for (const auto& [id, stays] : std::vector<std::pair<char, bool>>{
           {'a', true}, {'b', false}, {'d', false}, {'e', true}, {'f', true}, {'g', true}, {'h', true}}) {
    SCOPED_TRACE(std::string(1, id));
    EXPECT_EQ(s.FindTicket(std::string(32, id)).has_value(), stays);
  }
  // Expired tickets count for nothing held.
  s.IssueTickets("Ann", {ticket(std::string(32, 'i'), "classic", now + 20)}, 3, now + 15 * 86400);
  EXPECT_TRUE(s.FindTicket(std::string(32, 'e'))) << "expired, still known for what it was";
  EXPECT_TRUE(s.FindTicket(std::string(32, 'i')));
}

// A day's board is a board of its own beside the mode's, and a day's tickets serve run after run.
TYPED_TEST(ScoreStoreTest, ADaysBoardIsSeparateFromTheModesAndItsTicketStaysUnused) {
  this->Player("Ann");
  this->Player("Bob");
  this->Player("Ann2");
  ScoreStore& s = *this->store;
  const int64_t now = 1798027200;
  const std::string day = DayStaircase::Board("classic", "2026-12-23");
  const std::string id(32, 'd');
  s.IssueTickets("Ann", {Ticket{id, "", day, 42, now, now + 86400, ""}}, 8, now);
  ASSERT_TRUE(s.FindTicket(id));
  EXPECT_EQ(s.FindTicket(id)->mode, day);
  ASSERT_TRUE(s.SubmitTicketRun("Ann", day, "run-day-000000000001", "", 30, "2026-12-23", "d1"));
  const auto second = s.SubmitTicketRun("Ann", day, "run-day-000000000002", "", 50, "2026-12-23", "d2");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->best, 50);
  EXPECT_EQ(second->rank, 1);
  s.SubmitRun("Bob", "classic", "run-all-000000000001", 20, "2026-12-23", "d3");
  s.SubmitRun("Bob", day, "run-day-000000000003", 10, "2026-12-23", "d4");
  EXPECT_EQ(s.FindTicket(id)->usedBy, "") << "a day's ticket is left for the next run";
  const auto board = s.Top(day, 10);
  ASSERT_EQ(board.size(), 2u);
  EXPECT_EQ(board[0].name, "Ann");
  EXPECT_EQ(board[0].score, 50);
  EXPECT_EQ(board[1].name, "Bob");
  const auto all = s.Top("classic", 10);
  ASSERT_EQ(all.size(), 1u) << "the day's runs are not on the mode's board";
  EXPECT_EQ(all[0].name, "Bob");
  EXPECT_EQ(s.Best("Ann", "classic"), std::nullopt);
  EXPECT_TRUE(s.Top(DayStaircase::Board("classic", "2026-12-22"), 10).empty()) << "another day, another board";
  EXPECT_TRUE(s.Top(DayStaircase::Board("hardcore", "2026-12-23"), 10).empty());
  // A blocked player leaves the day's boards as every other.
  s.SubmitRun("Ann", DayStaircase::Board("classic", "2026-12-22"), "run-day-000000000004", 60, "2026-12-22", "d5");
  ASSERT_TRUE(s.Block("Ann"));
  ASSERT_EQ(s.Top(day, 10).size(), 1u);
  EXPECT_EQ(s.Top(day, 10)[0].name, "Bob");
  EXPECT_TRUE(s.Top(DayStaircase::Board("classic", "2026-12-22"), 10).empty());
  EXPECT_EQ(s.Best("Ann", day), std::nullopt);
  // The boards of days before the one named go, with their ranks; later days and the modes' stay.
  s.SubmitRun("Bob", DayStaircase::Board("hardcore", "2026-12-16"), "run-day-000000000005", 5, "2026-12-16", "d6");
  s.SubmitRun("Bob", DayStaircase::Board("hardcore", "2026-12-17"), "run-day-000000000006", 6, "2026-12-17", "d7");
  s.ForgetDayBoards("2026-12-17");
  EXPECT_TRUE(s.Top(DayStaircase::Board("hardcore", "2026-12-16"), 10).empty());
  EXPECT_EQ(s.Best("Bob", DayStaircase::Board("hardcore", "2026-12-16")), std::nullopt);
  ASSERT_EQ(s.Top(DayStaircase::Board("hardcore", "2026-12-17"), 10).size(), 1u);
  EXPECT_EQ(s.Top(day, 10).size(), 1u);
  EXPECT_EQ(s.Top("classic", 10).size(), 1u);
  // A best on a forgotten day's board, set again, ranks first: no count of the old one is left.
  s.SubmitRun("Ann2", DayStaircase::Board("hardcore", "2026-12-16"), "run-day-000000000007", 1, "2026-12-16", "d8");
  EXPECT_EQ(s.Best("Ann2", DayStaircase::Board("hardcore", "2026-12-16"))->rank, 1);
}

TYPED_TEST(ScoreStoreTest, TheBoardIsBestFirstWithEqualScoresByNameAndRanksAgree) {
  ScoreStore& s = *this->store;
  // name, score; equal scores: the later name ranks first.
  const std::vector<std::pair<std::string, int64_t>> runs{{"Cid", 70}, {"Ann", 90}, {"Bob", 70}, {"Dee", 10}, {"Eve", 95}};
  for (const auto& [name, score] : runs) {
    this->Player(name);
    s.SubmitRun(name, "hardcore", "run-" + name + "-000000000001", score, "2026-12-05", "d");
  }
  const std::vector<std::pair<std::string, int64_t>> expected{{"Eve", 95}, {"Ann", 90}, {"Cid", 70}, {"Bob", 70}, {"Dee", 10}};
  std::vector<ScoreEntry> top = s.Top("hardcore", 10);
  ASSERT_EQ(top.size(), expected.size());
  for (size_t i = 0; i < top.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(top[i].rank, static_cast<int64_t>(i) + 1);
    EXPECT_EQ(top[i].name, expected[i].first);
    EXPECT_EQ(top[i].score, expected[i].second);
    EXPECT_EQ(top[i].date, "2026-12-05");
    EXPECT_EQ(s.Best(expected[i].first, "hardcore")->rank, top[i].rank) << "a player's rank is their line";
  }
  EXPECT_EQ(s.Top("hardcore", 2).size(), 2u);
  EXPECT_TRUE(s.Top("classic", 10).empty());
  // A run's answer carries the rank of the best after it.
  EXPECT_EQ(s.SubmitRun("Dee", "hardcore", "run-Dee-000000000002", 96, "2026-12-06", "d").rank, 1);
  // Bests that rise past others, onto a tie and off it, and one that does not rise: every rank still
  // matches the board.
  s.SubmitRun("Bob", "hardcore", "run-Bob-000000000002", 90, "2026-12-06", "d");
  s.SubmitRun("Cid", "hardcore", "run-Cid-000000000002", 50, "2026-12-06", "d");
  s.SubmitRun("Ann", "hardcore", "run-Ann-000000000002", 91, "2026-12-06", "d");
  top = s.Top("hardcore", 10);
  const std::vector<std::string> order{"Dee", "Eve", "Ann", "Bob", "Cid"};
  ASSERT_EQ(top.size(), order.size());
  for (size_t i = 0; i < top.size(); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(top[i].name, order[i]);
    EXPECT_EQ(s.Best(order[i], "hardcore")->rank, static_cast<int64_t>(i) + 1);
  }
}

// Equal bests rank in the order they were reached, whatever the names; a later run of the same score
// does not move a player back.
TYPED_TEST(ScoreStoreTest, TiesGoToTheEarlierBest) {
  ScoreStore& s = *this->store;
  for (const char* name : {"Bob", "Ann", "Cid", "Dee"}) this->Player(name);
  s.SubmitRun("Bob", "classic", "tie-run-Bob-00000001", 50, "2026-12-05", "d");
  s.SubmitRun("Ann", "classic", "tie-run-Ann-00000001", 50, "2026-12-05", "d");
  s.SubmitRun("Cid", "classic", "tie-run-Cid-00000001", 50, "2026-12-05", "d");
  s.SubmitRun("Bob", "classic", "tie-run-Bob-00000002", 50, "2026-12-06", "d");
  s.SubmitRun("Dee", "classic", "tie-run-Dee-00000001", 40, "2026-12-06", "d");
  s.SubmitRun("Dee", "classic", "tie-run-Dee-00000002", 50, "2026-12-07", "d");
  const std::vector<std::string> order{"Bob", "Ann", "Cid", "Dee"};
  const std::vector<ScoreEntry> top = s.Top("classic", 10);
  ASSERT_EQ(top.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    SCOPED_TRACE(order[i]);
    EXPECT_EQ(top[i].name, order[i]);
    EXPECT_EQ(top[i].score, 50);
    EXPECT_EQ(s.Best(order[i], "classic")->rank, static_cast<int64_t>(i) + 1);
  }
  EXPECT_EQ(s.Best("Bob", "classic")->date, "2026-12-05") << "the day the best was first reached";
}

// A run's answer keeps the digest of the run sent under its id, for the server to tell a resend from
// another run.
TYPED_TEST(ScoreStoreTest, ARunsDigestIsKeptWithItsAnswer) {
  ScoreStore& s = *this->store;
  this->Player("Ann");
  EXPECT_EQ(s.SubmitRun("Ann", "classic", "digest-run-00000001", 30, "2026-12-01", "abc123").digest, "abc123");
  EXPECT_EQ(s.FindRun("Ann", "digest-run-00000001")->digest, "abc123");
  const RunAnswer again = s.SubmitRun("Ann", "classic", "digest-run-00000001", 30, "2026-12-01", "other");
  EXPECT_TRUE(again.duplicate);
  EXPECT_EQ(again.digest, "abc123") << "the first run's, for the caller to compare";
}

// Look-alike names are one name.
TYPED_TEST(ScoreStoreTest, ALookAlikeOfANameIsTaken) {
  ScoreStore& s = *this->store;
  struct Case {
    const char* name;
    bool created;
  };
  const Case cases[] = {{"AnnI", true}, {"Annl", false}, {"Ann1", false}, {"annl", false}, {"A nn", true},
                        {"A  nn", false}, {"B0b", true},   {"Bob", false},  {"Mom", true},   {"Morn", false},
                        {"Ann", true},   {"A.nn", true},  {"A..nn", false}};
  for (const Case& c : cases)
    EXPECT_EQ(s.CreatePlayer(c.name, this->Token(c.name), "2026-12-01"), c.created) << c.name;
}

// Blocking a cheater takes them off every board (the others move up), removes their achievements,
// and keeps their name taken.
TYPED_TEST(ScoreStoreTest, ABlockedPlayerLeavesEveryBoard) {
  ScoreStore& s = *this->store;
  for (const char* name : {"Ann", "Bob", "Cid"}) this->Player(name);
  s.SubmitRun("Ann", "classic", "block-run-Ann-000001", 900, "2026-12-01", "d");
  s.SubmitRun("Ann", "hardcore", "block-run-Ann-000002", 300, "2026-12-01", "d");
  s.SubmitRun("Bob", "classic", "block-run-Bob-000001", 50, "2026-12-01", "d");
  s.SubmitRun("Cid", "classic", "block-run-Cid-000001", 40, "2026-12-01", "d");
  s.RaiseAchievement("Ann", "first_climb", 100, "2026-12-01");
  EXPECT_FALSE(s.Blocked("Ann"));
  EXPECT_TRUE(s.Block("ann"));
  EXPECT_TRUE(s.Blocked("Ann"));
  EXPECT_FALSE(s.Blocked("Bob"));
  EXPECT_FALSE(s.Block("Nobody"));
  const std::vector<ScoreEntry> top = s.Top("classic", 10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "Bob");
  EXPECT_EQ(s.Best("Bob", "classic")->rank, 1);
  EXPECT_EQ(s.Best("Cid", "classic")->rank, 2);
  EXPECT_TRUE(s.Top("hardcore", 10).empty());
  EXPECT_FALSE(s.Best("Ann", "classic"));
  EXPECT_TRUE(s.Achievements("Ann").empty());
  EXPECT_FALSE(s.CreatePlayer("ANN", this->Token("x"), "2026-12-02")) << "the name stays taken";
}

TYPED_TEST(ScoreStoreTest, AchievementProgressOnlyRises) {
  this->Player("Ann");
  ScoreStore& s = *this->store;
  s.RaiseAchievement("Ann", "first_climb", 50, "2026-12-01");
  s.RaiseAchievement("Ann", "first_climb", 20, "2026-12-02");
  s.RaiseAchievement("Ann", "a.hundred", 100, "2026-12-02");
  // The list comes sorted by id, not by time: "a.hundred" was raised last and stands first, and
  // the indexes below rely on that.
  std::vector<AchievementEntry> list = s.Achievements("Ann");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "a.hundred");
  EXPECT_EQ(list[0].progress, 100);
  EXPECT_EQ(list[1].id, "first_climb");
  EXPECT_EQ(list[1].progress, 50);
  // The lower report of 20 changed neither the progress nor its day.
  EXPECT_EQ(list[1].date, "2026-12-01");
  s.RaiseAchievement("Ann", "first_climb", 75.5, "2026-12-03");
  list = s.Achievements("Ann");
  EXPECT_EQ(list[1].progress, 75.5);
  EXPECT_EQ(list[1].date, "2026-12-03");
  // Bob was not signed up, and the answer is an empty list rather than an error.
  EXPECT_TRUE(s.Achievements("Bob").empty());
}

TYPED_TEST(ScoreStoreTest, RefusalsAreCountedPerReason) {
  ScoreStore& s = *this->store;
  s.CountRefusal("score differs");
  s.CountRefusal("score differs");
  s.CountRefusal("bad replay");
  // Compared as a whole map, so a reason that nobody counted would fail the test as well.
  const std::map<std::string, int64_t> expected{{"bad replay", 1}, {"score differs", 2}};
  EXPECT_EQ(s.Refusals(), expected);
}

TYPED_TEST(ScoreStoreTest, WhatIsStoredOutlivesTheConnection) {
  this->Player("Ann");
  this->store->SubmitRun("Ann", "classic", "run-0000000000001", 12, "2026-12-01", "d");
  this->store.reset();
  std::unique_ptr<ScoreStore> again = this->backend.Open();
  EXPECT_EQ(again->Best("Ann", "classic")->score, 12);
  EXPECT_EQ(again->PlayerByToken(this->Token("Ann")), "Ann");
  EXPECT_TRUE(again->FindRun("Ann", "run-0000000000001"));
}

// An accepted answer is on the disk before it is sent: the server's store syncs every commit.
TEST(SqliteStoreTest, EveryCommitIsSyncedUnlessAskedOtherwise) {
  test::TempDir dir;
  SqliteStore full(dir.File("full.sqlite"));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_TRUE(full.SyncsEachCommit());
  SqliteStore normal(dir.File("normal.sqlite"), SqliteStore::Sync::Normal);
  EXPECT_FALSE(normal.SyncsEachCommit());
}

// A Redis that would lose accepted runs on a restart is named at start; one with an append-only file
// synced every second is not.
TEST(RedisStoreTest, ARedisWithoutAnAppendOnlyFileIsWarnedOf) {
  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
  RedisProcess redis;
  ASSERT_TRUE(redis.ok()) << redis.error();
  RedisStore store(redis.address(), "d");
  ASSERT_TRUE(store.ok()) << store.error();
  EXPECT_NE(store.DurabilityWarning().find("appendonly yes"), std::string::npos);
  auto config = [&](const char* key, const char* value) {
    redisContext* c = redisConnect("127.0.0.1", std::atoi(redis.address().substr(10).c_str()));
    ASSERT_TRUE(c && !c->err);
    auto* r = static_cast<redisReply*>(redisCommand(c, "CONFIG SET %s %s", key, value));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->type, REDIS_REPLY_STATUS) << (r->str ? r->str : "");
    freeReplyObject(r);
    redisFree(c);
  };
  config("appendonly", "yes");
  config("appendfsync", "no");
  EXPECT_NE(store.DurabilityWarning().find("appendfsync"), std::string::npos);
  config("appendfsync", "everysec");
  EXPECT_EQ(store.DurabilityWarning(), "");
  // Redis declines to stop while it writes its first append-only file: let it finish first.
  redisContext* c = redisConnect("127.0.0.1", std::atoi(redis.address().substr(10).c_str()));
  for (int i = 0; c && !c->err && i < 250; ++i) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "INFO persistence"));
    const bool busy = r && r->str && std::string(r->str, r->len).find("aof_rewrite_in_progress:1") != std::string::npos;
    if (r) freeReplyObject(r);
    if (!busy) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (c) redisFree(c);
}

// A file of the first schema opens as the current one: its players keep their bests, ranks and tokens,
// and get skeletons, so that a look-alike of an old name is taken.
TEST(SqliteStoreTest, AFileOfTheFirstSchemaIsCarriedForward) {
  test::TempDir dir;
  const std::string path = dir.File("v1.sqlite");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const TokenHash ann = PlayerToken::Hash("ann-token");
  const char* v1 = R"sql(
CREATE TABLE players (key TEXT PRIMARY KEY, name TEXT NOT NULL, token BLOB NOT NULL UNIQUE, created TEXT NOT NULL);
CREATE TABLE bests (mode TEXT NOT NULL, key TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,
  date TEXT NOT NULL, PRIMARY KEY (mode, key));
CREATE INDEX bests_by_rank ON bests (mode, score DESC, name DESC);
CREATE TABLE runs (key TEXT NOT NULL, run_id TEXT NOT NULL, score INTEGER NOT NULL, best INTEGER NOT NULL,
  rank INTEGER NOT NULL, PRIMARY KEY (key, run_id));
CREATE TABLE achievements (key TEXT NOT NULL, id TEXT NOT NULL, progress REAL NOT NULL, date TEXT NOT NULL,
  PRIMARY KEY (key, id));
CREATE TABLE refusals (reason TEXT PRIMARY KEY, count INTEGER NOT NULL);
CREATE TABLE score_counts (mode TEXT NOT NULL, score INTEGER NOT NULL, players INTEGER NOT NULL,
  PRIMARY KEY (mode, score)) WITHOUT ROWID;
INSERT INTO players VALUES ('bob', 'Bob', x'00', '2026-12-01');
INSERT INTO bests VALUES ('classic', 'bob', 'Bob', 70, '2026-12-01');
INSERT INTO bests VALUES ('classic', 'ann', 'Ann', 90, '2026-12-01');
INSERT INTO score_counts VALUES ('classic', 70, 1), ('classic', 90, 1);
INSERT INTO runs VALUES ('ann', 'old-run-0000000001', 90, 90, 1);
PRAGMA user_version=1;
)sql";
  ASSERT_EQ(sqlite3_exec(db, v1, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO players VALUES ('ann', 'Ann', ?1, '2026-12-01')", -1, &st, nullptr);
  sqlite3_bind_blob(st, 1, ann.data(), static_cast<int>(ann.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
  sqlite3_finalize(st);
  sqlite3_close(db);

  SqliteStore s(path);
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s.PlayerByToken(ann), "Ann");
  EXPECT_EQ(s.Best("Ann", "classic")->rank, 1);
  EXPECT_EQ(s.Best("Bob", "classic")->rank, 2);
  EXPECT_FALSE(s.CreatePlayer("B0b", PlayerToken::Hash("x"), "2026-12-02")) << "a look-alike of an old name";
  const auto old = s.FindRun("Ann", "old-run-0000000001");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->digest, "") << "a run kept before digests matches any resend";
  // Bests after the change still rank after the ones before at an equal score.
  ASSERT_TRUE(s.CreatePlayer("Cid", PlayerToken::Hash("c"), "2026-12-02"));
  EXPECT_EQ(s.SubmitRun("Cid", "classic", "new-run-0000000001", 90, "2026-12-02", "d").rank, 2);
}

// Keys of the first Redis layout (plain bests on the boards, no skeletons) are carried forward when a
// store opens on them.
TEST(RedisStoreTest, KeysOfTheFirstLayoutAreCarriedForward) {
  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
  RedisProcess redis;
  ASSERT_TRUE(redis.ok()) << redis.error();
  redisContext* c = redisConnect("127.0.0.1", std::atoi(redis.address().substr(10).c_str()));
  ASSERT_TRUE(c && !c->err);
  for (const char* cmd : {"ZADD m:board:classic 70 Bob 90 Ann 70 Cid", "HSET m:player:bob name Bob",
                          "HSET m:player:ann name Ann", "HSET m:player:cid name Cid"}) {
    auto* r = static_cast<redisReply*>(redisCommand(c, cmd));
    ASSERT_TRUE(r && r->type != REDIS_REPLY_ERROR) << cmd;
    freeReplyObject(r);
  }
  redisFree(c);
  RedisStore s(redis.address(), "m");
  ASSERT_TRUE(s.ok()) << s.error();
  const std::vector<ScoreEntry> top = s.Top("classic", 10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].name, "Ann");
  EXPECT_EQ(top[0].score, 90);
  EXPECT_EQ(top[1].name, "Cid") << "the old order of a tie is kept";
  EXPECT_EQ(top[2].score, 70);
  EXPECT_FALSE(s.CreatePlayer("B0b", PlayerToken::Hash("x"), "2026-12-02")) << "a look-alike of an old name";
  EXPECT_EQ(s.SubmitRun("Ann", "classic", "after-run-00000001", 95, "2026-12-02", "d").best, 95);
}

// The file says which schema it holds; a newer one than this build writes is refused, not misread.
TEST(SqliteStoreTest, AFileOfANewerSchemaIsRefused) {
  test::TempDir dir;
  const std::string path = dir.File("s.sqlite");
  {
    // The inner scope closes the store before the file is opened again through the plain SQLite
    // interface.
    SqliteStore fresh(path);
    ASSERT_TRUE(fresh.ok()) << fresh.error();
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  int version = 0;
  // SQLite calls this once for the single row and passes the value as text. A C callback cannot
  // have captures, so version travels through the void pointer; returning 0 lets the query go on.
  sqlite3_exec(db, "PRAGMA user_version", [](void* v, int, char** cols, char**) {
    *static_cast<int*>(v) = std::atoi(cols[0]);
    return 0;
  }, &version, nullptr);
  EXPECT_EQ(version, SqliteStore::kSchemaVersion);
  const std::string bump = "PRAGMA user_version=" + std::to_string(SqliteStore::kSchemaVersion + 1);
  ASSERT_EQ(sqlite3_exec(db, bump.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  // Closed first, so that this handle cannot be the reason the store below fails to open.
  sqlite3_close(db);
  SqliteStore newer(path);
  EXPECT_FALSE(newer.ok());
  // The message must name the cause, or a failure to open for another reason would pass as well.
  EXPECT_NE(newer.error().find("newer"), std::string::npos) << newer.error();
}

// A board run's recording: one per player and mode (a new best replaces it), found by its run id with
// its bytes, listed with only their sizes, and gone when forgotten.
TYPED_TEST(ScoreStoreTest, ABoardRunsRecordingIsKeptPerPlayerAndModeUntilForgotten) {
  ScoreStore& s = *this->store;
  const std::string binary("line one\n\0\xff tail", 16);
  s.KeepRecording({"run-ann-classic-0001", "Ann", "classic", 12, "first", 5});
  s.KeepRecording({"run-bob-classic-0001", "Bob Ray", "classic", 30, binary, 16});
  s.KeepRecording({"run-ann-hardcore-001", "Ann", "hardcore", 4, "hard", 4});
  s.KeepRecording({"run-ann-classic-0002", "ann", "classic", 20, "better run", 10});
  EXPECT_FALSE(s.Recording("run-ann-classic-0001")) << "a player's older run of the mode is replaced";
  std::optional<KeptRecording> bob = s.Recording("run-bob-classic-0001");
  ASSERT_TRUE(bob);
  EXPECT_EQ(bob->replay, binary);
  EXPECT_EQ(bob->bytes, 16);
  EXPECT_EQ(bob->name, "Bob Ray");
  EXPECT_EQ(bob->mode, "classic");
  EXPECT_EQ(bob->score, 30);
  std::map<std::string, std::pair<int64_t, int64_t>> listed;
  for (const KeptRecording& r : s.Recordings("classic")) {
    EXPECT_TRUE(r.replay.empty());
    EXPECT_EQ(r.name, r.runId == "run-bob-classic-0001" ? "Bob Ray" : "ann");
    listed[r.runId] = {r.score, r.bytes};
  }
  const std::map<std::string, std::pair<int64_t, int64_t>> expected{{"run-ann-classic-0002", {20, 10}},
                                                                      {"run-bob-classic-0001", {30, 16}}};
  EXPECT_EQ(listed, expected);
  ASSERT_EQ(s.Recordings("hardcore").size(), 1u);
  s.ForgetRecordings({"run-bob-classic-0001", "run-nobody-00000001"});
  EXPECT_FALSE(s.Recording("run-bob-classic-0001"));
  ASSERT_EQ(s.Recordings("classic").size(), 1u);
  EXPECT_EQ(s.Recordings("classic")[0].runId, "run-ann-classic-0002");
  EXPECT_FALSE(s.Recording("run-nobody-00000001"));
  // Kept across a new connection, as the board is.
  this->store.reset();
  std::unique_ptr<ScoreStore> again = this->backend.Open();
  EXPECT_EQ(again->Recording("run-ann-classic-0002")->replay, "better run");
}

}  // namespace
}  // namespace hm
