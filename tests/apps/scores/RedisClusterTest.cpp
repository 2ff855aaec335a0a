// The slot routing layer against a real cluster of the test's own: keys go by their hash tags, a slot
// being moved is followed through ASK and then MOVED, and a master that dies is replaced by its replica
// while a write waits.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <memory>
#include <string>

#include "RedisCluster.h"
#include "RedisClusterProcess.h"
#include "RedisProcess.h"
#include "RedisStore.h"
#include "PlayerToken.h"

namespace hm {
namespace {

TEST(RedisClusterSlotTest, KeysHashByTheirTagAsTheClusterDoes) {
  struct Case {
    const char* key;
    const char* hashed;  // the part the cluster hashes
  };
  const Case cases[] = {
      {"{user1000}.following", "user1000"}, {"{user1000}.followers", "user1000"},
      {"foo{}{bar}", "foo{}{bar}"},  // an empty tag: the whole key
      {"foo{{bar}}zap", "{bar"},     // from the first "{" to the next "}"
      {"foo{bar}{zap}", "bar"},      // the first tag only
      {"hm:{p:ann}:player", "p:ann"}, {"no tag", "no tag"},   {"open{only", "open{only"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedisCluster::Slot(c.key), RedisCluster::Slot(c.hashed)) << c.key;
  // The cluster's own check value: CRC16 of "123456789" is 0x31C3.
  EXPECT_EQ(RedisCluster::Slot("123456789"), 0x31C3 % 16384);
  EXPECT_EQ(RedisCluster::Slot(""), 0);
}

struct Node {
  explicit Node(const std::string& address) {
    const size_t colon = address.rfind(':');
    timeval t{2, 0};
    c = redisConnectWithTimeout(address.substr(0, colon).c_str(), std::atoi(address.c_str() + colon + 1), t);
  }
  ~Node() {
    if (c) redisFree(c);
  }
  std::string Ask(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    for (const auto& a : args) {
      argv.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data()));
    std::string out = r && r->str ? std::string(r->str, r->len) : r && r->type == REDIS_REPLY_INTEGER ? std::to_string(r->integer) : "";
    if (r) freeReplyObject(r);
    return out;
  }
  redisContext* c = nullptr;
};

struct RedisClusterTest : ::testing::Test {
  void SetUp() override {
    if (RedisProcess::FindProgram().empty() || RedisClusterProcess::FindCli().empty())
      GTEST_SKIP() << "redis-server or redis-cli is not installed";
    cluster = std::make_unique<RedisClusterProcess>();
    ASSERT_TRUE(cluster->ok()) << cluster->error();
    router = std::make_unique<RedisCluster>(cluster->address());
    ASSERT_TRUE(router->ok()) << router->error();
  }
  std::string Get(const std::string& key) {
    RedisCluster::Reply r = router->Command({"GET", key}, key);
    return r->str ? std::string(r->str, r->len) : "";
  }
  // The master serving `key`'s slot now, asked of the cluster itself.
  std::string OwnerOf(const std::string& key) {
    const std::string slot = std::to_string(RedisCluster::Slot(key));
    for (const std::string& m : router->Masters()) {
      Node n(m);
      if (n.c && !n.c->err && n.Ask({"CLUSTER", "COUNTKEYSINSLOT", slot}).find("MOVED") == std::string::npos &&
          n.Ask({"GET", key}).find("MOVED") == std::string::npos)
        return m;
    }
    return "";
  }
  std::unique_ptr<RedisClusterProcess> cluster;
  std::unique_ptr<RedisCluster> router;
};

TEST_F(RedisClusterTest, EachKeyGoesToItsSlotsMasterWithoutRedirection) {
  ASSERT_EQ(router->Masters().size(), 3u);
  for (int i = 0; i < 50; ++i) {
    const std::string key = "key-" + std::to_string(i);
    EXPECT_EQ(router->Command({"SET", key, std::to_string(i)}, key)->type, REDIS_REPLY_STATUS);
  }
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Get("key-" + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(router->Moved(), 0u) << "the map sent every key to its master at once";
  EXPECT_EQ(router->Asked(), 0u);
}

// A slot moved from one master to another: while it moves, a key not yet on the old master is asked of
// the new one (ASK); once it has moved, the old master answers MOVED and the map is read again.
TEST_F(RedisClusterTest, ASlotBeingMovedIsFollowedThroughAskAndThenMoved) {
  const std::string key = "moving-key";
  const std::string from = OwnerOf(key);
  ASSERT_FALSE(from.empty());
  std::string to;
  for (const std::string& m : router->Masters())
    if (m != from) to = m;
  Node src(from), dst(to);
  const std::string srcId = src.Ask({"CLUSTER", "MYID"}), dstId = dst.Ask({"CLUSTER", "MYID"});
  const std::string slot = std::to_string(RedisCluster::Slot(key));
  ASSERT_EQ(dst.Ask({"CLUSTER", "SETSLOT", slot, "IMPORTING", srcId}), "OK");
  ASSERT_EQ(src.Ask({"CLUSTER", "SETSLOT", slot, "MIGRATING", dstId}), "OK");
  EXPECT_EQ(router->Command({"SET", key, "during"}, key)->type, REDIS_REPLY_STATUS);
  EXPECT_GE(router->Asked(), 1u);
  EXPECT_EQ(Get(key), "during");
  EXPECT_EQ(dst.Ask({"ASKING"}), "OK");
  EXPECT_EQ(dst.Ask({"GET", key}), "during") << "the key went to the importing master";
  for (const std::string& node : cluster->addresses()) {
    Node n(node);
    n.Ask({"CLUSTER", "SETSLOT", slot, "NODE", dstId});
  }
  const uint64_t movedBefore = router->Moved();
  EXPECT_EQ(Get(key), "during");
  EXPECT_EQ(router->Moved(), movedBefore + 1) << "the old master's MOVED was followed";
  EXPECT_EQ(Get(key), "during");
  EXPECT_EQ(router->Moved(), movedBefore + 1) << "and the map now knows";
}

// A master killed: its replica is promoted after the node timeout, and a write to its slots waits for
// that instead of failing; what was replicated before is still there.
TEST_F(RedisClusterTest, AKilledMastersSlotsAreServedByItsPromotedReplica) {
  const std::string key = "survivor";
  ASSERT_EQ(router->Command({"SET", key, "before"}, key)->type, REDIS_REPLY_STATUS);
  RedisCluster::Reply waited = router->Command({"WAIT", "1", "5000"}, key);
  ASSERT_EQ(waited->type, REDIS_REPLY_INTEGER);
  ASSERT_EQ(waited->integer, 1) << "the replica has the write";
  const std::string master = OwnerOf(key);
  ASSERT_TRUE(cluster->Kill(master));
  // Same slot, by its tag: answered once the replica has taken over.
  const std::string same = "{survivor}-after";
  EXPECT_EQ(router->Command({"SET", same, "after"}, same)->type, REDIS_REPLY_STATUS);
  EXPECT_EQ(Get(key), "before");
  EXPECT_EQ(Get(same), "after");
  const std::string now = OwnerOf(key);
  EXPECT_FALSE(now.empty());
  EXPECT_NE(now, master) << "the replica serves the slot";
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// The store in a cluster: a player's keys share the player's slot and a board's keys the board's, and a
// run whose server failed between its claim and its board is completed by the resend, counted once.
TEST_F(RedisClusterTest, TheStoreKeepsAPlayerAndABoardEachInASlotAndCompletesAHalfDoneRun) {
  RedisStore store(cluster->address(), "t");
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(store.Clustered());
  ASSERT_TRUE(store.CreatePlayer("Ann", PlayerToken::Hash("a"), "2026-12-01"));
  store.SubmitRun("Ann", "classic", "run-0000000000001", 30, "2026-12-01", "d1");
  EXPECT_EQ(router->Command({"EXISTS", "t:{p:ann}:player"}, "t:{p:ann}:player")->integer, 1);
  EXPECT_EQ(router->Command({"EXISTS", "t:{p:ann}:run:run-0000000000001"}, "t:{p:ann}:run:run-0000000000001")->integer, 1);
  EXPECT_EQ(router->Command({"ZCARD", "t:{classic:all}:board"}, "t:{classic:all}:board")->integer, 1);
  EXPECT_EQ(router->Command({"HLEN", "t:{classic:all}:dates"}, "t:{classic:all}:dates")->integer, 1);

  // A claim with no answer: its server stopped after the first step.
  const std::string half = "t:{p:ann}:run:run-0000000000002";
  ASSERT_EQ(router->Command({"SET", half, "claim 50 d2"}, half)->type, REDIS_REPLY_STATUS);
  EXPECT_EQ(store.FindRun("Ann", "run-0000000000002"), std::nullopt) << "not answered yet: verified again";
  EXPECT_EQ(store.Best("Ann", "classic")->score, 30);
  const RunAnswer done = store.SubmitRun("Ann", "classic", "run-0000000000002", 50, "2026-12-02", "d2");
  EXPECT_TRUE(done.duplicate) << "the claim's run, finished";
  EXPECT_EQ(done.score, 50);
  EXPECT_EQ(done.best, 50);
  EXPECT_EQ(done.digest, "d2");
  EXPECT_EQ(store.Best("Ann", "classic")->score, 50);
  const auto found = store.FindRun("Ann", "run-0000000000002");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->score, 50);
  // Sent again, once more: counted once, the board as it was.
  EXPECT_TRUE(store.SubmitRun("Ann", "classic", "run-0000000000002", 50, "2026-12-03", "d2").duplicate);
  EXPECT_EQ(store.Top("classic", 10).size(), 1u);
  EXPECT_EQ(store.Best("Ann", "classic")->date, "2026-12-02");
}

}  // namespace
}  // namespace hm

namespace hm {
namespace {

// With a replica wait, "accepted" means a replica has the run: answered while the replicas are up, an
// error (503 to the client, who sends it again) once none is left to have it.
TEST_F(RedisClusterTest, AnAcceptedRunWaitsForAReplica) {
  RedisStore store(cluster->address(), "t");
  ASSERT_TRUE(store.ok()) << store.error();
  store.SetReplicaWait(1, 300);
  ASSERT_TRUE(store.CreatePlayer("Ann", PlayerToken::Hash("a"), "2026-12-01"));
  EXPECT_EQ(store.SubmitRun("Ann", "classic", "run-0000000000001", 30, "2026-12-01", "d").score, 30);
  for (const std::string& node : cluster->addresses()) {
    Node n(node);
    if (n.Ask({"INFO", "replication"}).find("role:slave") != std::string::npos) ASSERT_TRUE(cluster->Kill(node));
  }
  EXPECT_THROW(store.SubmitRun("Ann", "classic", "run-0000000000002", 40, "2026-12-01", "d"), StoreError);
  store.SetReplicaWait(0, 0);
  EXPECT_EQ(store.SubmitRun("Ann", "classic", "run-0000000000002", 40, "2026-12-01", "d").score, 40)
      << "the resend completes it";
}

TEST(RedisReplicaWaitTest, ASingleRedisWithoutAReplicaCannotKeepTheWait) {
  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
  RedisProcess redis;
  ASSERT_TRUE(redis.ok()) << redis.error();
  RedisStore store(redis.address(), "t");
  ASSERT_TRUE(store.ok()) << store.error();
  ASSERT_TRUE(store.CreatePlayer("Ann", PlayerToken::Hash("a"), "2026-12-01"));
  store.SetReplicaWait(1, 50);
  EXPECT_THROW(store.SubmitRun("Ann", "classic", "run-0000000000001", 30, "2026-12-01", "d"), StoreError);
}

}  // namespace
}  // namespace hm
