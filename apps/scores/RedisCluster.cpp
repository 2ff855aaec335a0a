/*
 * Sends Redis commands to the node that holds their key's slot and keeps at it while the cluster
 * changes. Send does the work: it looks up the node in slots_, takes a pooled or new connection,
 * sends the command with ASKING or WAIT around it where needed, then returns the reply or goes
 * round again. Refresh rebuilds slots_ in the constructor, after MOVED and in each pause between
 * tries. mapMutex_ guards the map and poolMutex_ the idle connections, and neither is held during
 * network traffic.
 */
#include "RedisCluster.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "ScoreStore.h"

namespace hm {
namespace {

// CRC16-CCITT (XMODEM), as the cluster hashes its keys.
uint16_t Crc16(std::string_view s) {
  uint16_t crc = 0;
  for (unsigned char c : s) {
    // Each byte enters at the top of the register, so its high bit is shifted out first;
    // "123456789" gives 0x31C3.
    crc ^= static_cast<uint16_t>(c) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Copies by length, so zero bytes inside a reply survive; a null, nil, integer or array reply
// gives "".
std::string Str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
             ? std::string(r->str, r->len)
             : std::string();
}

// Cuts at the last colon, so "::1:6379" gives host "::1" and port 6379. Without a colon, host and
// port stay as the caller set them; a port that is not a number reads as 0 and fails.
bool Split(const std::string& node, std::string& host, int& port) {
  const size_t colon = node.rfind(':');
  if (colon == std::string::npos) return false;
  host = node.substr(0, colon);
  port = std::atoi(node.c_str() + colon + 1);
  return port > 0;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

// "{ann}.runs" and "{ann}.best" both hash "ann" and share a slot; "{}x" has an empty tag and is
// hashed whole.
int RedisCluster::Slot(std::string_view key) {
  const size_t open = key.find('{');
  if (open != std::string_view::npos) {
    const size_t close = key.find('}', open + 1);
    if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
  }
  // kSlots is a power of two, so the mask equals the remainder.
  return Crc16(key) & (kSlots - 1);
}

// Does not throw when the seed is unreachable: ok_ stays false and error_ says why. slots_ has its
// full size from the start, so any slot can be looked up before a map was read.
RedisCluster::RedisCluster(const std::string& seed, std::chrono::milliseconds retryFor)
    : seed_(seed), retryFor_(retryFor), slots_(kSlots) {
  known_.push_back(seed);
  ok_ = Refresh(error_);
}

// Frees only the connections in the pool; one taken by a running Send is not among them, so no
// call may be under way.
RedisCluster::~RedisCluster() {
  for (auto& [node, list] : idle_)
    for (redisContext* c : list) redisFree(c);
}

// The connection leaves the pool, so one thread has it to itself until it calls Give or redisFree.
// A pooled one may have died while idle, which shows only when its next command fails.
redisContext* RedisCluster::Take(const std::string& node, std::string& why) {
  {
    std::lock_guard lock(poolMutex_);
    auto& list = idle_[node];
    if (!list.empty()) {
      redisContext* c = list.back();
      list.pop_back();
      return c;
    }
  }
  std::string host;
  int port = 0;
  if (!Split(node, host, port)) {
    why = "no node for the slot";
    return nullptr;
  }
  // Short: a master that is gone should cost little before the map is read again.
  timeval connect{0, 500000};
  redisContext* c = redisConnectWithTimeout(host.c_str(), port, connect);
  if (!c || c->err) {
    why = "cannot reach Redis at " + node + ": " + (c ? c->errstr : "out of memory");
    if (c) redisFree(c);
    return nullptr;
  }
  // A longer silence counts as a broken connection in Send. WAIT falls under this limit too, so
  // its `ms` has to stay below two seconds for the count to arrive.
  timeval io{2, 0};
  redisSetTimeout(c, io);
  return c;
}

// Only for a connection whose replies were all read: one left over would be taken for the answer
// to the next command.
void RedisCluster::Give(const std::string& node, redisContext* c) {
  std::lock_guard lock(poolMutex_);
  idle_[node].push_back(c);
}

std::string RedisCluster::NodeOf(const std::string& redirection, const std::string& fallbackHost) {
  // "MOVED 3999 127.0.0.1:6381"; a node that does not know its own address says ":6381".
  const size_t space = redirection.rfind(' ');
  std::string node = space == std::string::npos ? "" : redirection.substr(space + 1);
  if (!node.empty() && node[0] == ':') node = fallbackHost + node;
  return node;
}

// Asks the known nodes in order, the seed first, until one gives a usable map. On failure the old
// map stays and `why` holds the last reason.
bool RedisCluster::Refresh(std::string& why) {
  std::vector<std::string> candidates;
  {
    std::lock_guard lock(mapMutex_);
    candidates = known_;
  }
  for (const std::string& node : candidates) {
    redisContext* c = Take(node, why);
    if (!c) continue;
    Reply r(static_cast<redisReply*>(redisCommand(c, "CLUSTER SLOTS")), freeReplyObject);
    if (!r) {
      // Read before redisFree, because the text lives in the context.
      why = c->errstr;
      redisFree(c);
      continue;
    }
    Give(node, c);
    if (r->type == REDIS_REPLY_ERROR && Str(r.get()).find("cluster support disabled") != std::string::npos) {
      // A single server: it holds every slot.
      std::lock_guard lock(mapMutex_);
      slots_.assign(kSlots, node);
      return true;
    }
    if (r->type != REDIS_REPLY_ARRAY) {
      why = "CLUSTER SLOTS from " + node + ": " + Str(r.get());
      continue;
    }
    std::vector<std::string> slots(kSlots);
    std::vector<std::string> nodes;
    std::string seedHost;
    int seedPort = 0;
    Split(node, seedHost, seedPort);
    for (size_t i = 0; i < r->elements; ++i) {
      const redisReply* range = r->element[i];
      // A range is its first slot, its last slot, the master, then any replicas; with fewer than
      // three elements it names no master.
      if (range->type != REDIS_REPLY_ARRAY || range->elements < 3) continue;
      const long long from = range->element[0]->integer, to = range->element[1]->integer;
      for (size_t j = 2; j < range->elements; ++j) {
        const redisReply* n = range->element[j];
        if (n->type != REDIS_REPLY_ARRAY || n->elements < 2) continue;
        std::string host = Str(n->element[0]);
        if (host.empty()) host = seedHost;
        const std::string where = host + ":" + std::to_string(n->element[1]->integer);
        nodes.push_back(where);
        // Only the node at index 2, the master, gets the slots; replicas just join known_. A range
        // 0 to 5460 fills 5461 entries.
        if (j == 2)
          for (long long s = std::max(0LL, from); s <= to && s < kSlots; ++s) slots[static_cast<size_t>(s)] = where;
      }
    }
    if (nodes.empty()) {
      why = "node " + node + " knows no slots";
      continue;
    }
    // Slots that no range covered stay "", which Send treats as having no master yet.
    std::lock_guard lock(mapMutex_);
    slots_ = std::move(slots);
    for (const std::string& n : nodes)
      if (std::find(known_.begin(), known_.end(), n) == known_.end()) known_.push_back(n);
    return true;
  }
  if (why.empty()) why = "no node of the cluster answers";
  return false;
}

std::vector<std::string> RedisCluster::Masters() {
  std::lock_guard lock(mapMutex_);
  std::vector<std::string> out;
  for (const std::string& n : slots_)
    if (!n.empty() && std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
  return out;
}

RedisCluster::Reply RedisCluster::Command(const std::vector<std::string>& args, std::string_view key) {
  return Send(args, key, 0, 0, nullptr);
}

RedisCluster::Reply RedisCluster::CommandAndWait(const std::vector<std::string>& args, std::string_view key, int replicas,
                                                 int ms, long long& acked) {
  return Send(args, key, replicas, ms, &acked);
}

// A null `acked` means no WAIT is sent. Commands may run more than once, so they have to bear
// repeating.
RedisCluster::Reply RedisCluster::Send(const std::vector<std::string>& args, std::string_view key, int replicas, int ms,
                                       long long* acked) {
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  const int slot = key.empty() ? -1 : Slot(key);
  // Returns a copy made under the lock, as a Refresh on another thread may replace the table at
  // any moment.
  auto route = [&] {
    std::lock_guard lock(mapMutex_);
    if (slot >= 0) return slots_[static_cast<size_t>(slot)];
    for (const std::string& n : slots_)
      if (!n.empty()) return n;
    return std::string();
  };
  std::string node = route();
  std::string seedHost;
  int seedPort = 0;
  Split(seed_, seedHost, seedPort);
  bool asking = false;
  std::string why;
  const auto until = std::chrono::steady_clock::now() + retryFor_;
  // A failover takes the cluster's node timeout and an election: wait in steps, reading the map anew.
  auto pause = [&](int& backoffMs) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
    // Waits run 20, 40, 80, 160, 320, then 500 ms each.
    backoffMs = std::min(backoffMs * 2, 500);
    std::string ignored;
    Refresh(ignored);
    node = route();
    // The node now comes from the map again, so an earlier ASK no longer applies.
    asking = false;
    return true;
  };
  int backoffMs = 20;
  // MOVED and ASK go round without a pause and so never meet the deadline; this cap ends a circle
  // of them.
  for (int hops = 0; hops < 64; ++hops) {
    redisContext* c = node.empty() ? nullptr : Take(node, why);
    if (!c) {
      if (node.empty()) why = "no master holds slot " + std::to_string(slot);
      if (!pause(backoffMs)) break;
      continue;
    }
    Reply r(nullptr, freeReplyObject);
    Reply waited(nullptr, freeReplyObject);
    {
      // ASKING holds for the one command after it, and WAIT for the writes before it, on one connection.
      if (asking) redisAppendCommand(c, "ASKING");
      redisAppendCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lens.data());
      if (acked) redisAppendCommand(c, "WAIT %d %d", replicas, ms);
      void* reply = nullptr;
      // Replies come in the order the commands were appended, so that of ASKING is read and
      // dropped first.
      bool whole = !asking || (redisGetReply(c, &reply) == REDIS_OK);
      if (reply) freeReplyObject(reply);
      reply = nullptr;
      whole = whole && redisGetReply(c, &reply) == REDIS_OK;
      r.reset(static_cast<redisReply*>(reply));
      if (whole && acked) {
        reply = nullptr;
        whole = redisGetReply(c, &reply) == REDIS_OK;
        waited.reset(static_cast<redisReply*>(reply));
      }
      // Without the WAIT reply the number of replicas is unknown, so the command's own reply is
      // dropped and both are sent again.
      if (!whole) r.reset();
    }
    if (!r) {
      // The connection broke (the node went down, or a timeout): every command here may be sent again.
      why = "Redis at " + node + ": " + c->errstr;
      redisFree(c);
      if (!pause(backoffMs)) break;
      continue;
    }
    Give(node, c);
    asking = false;
    if (acked) *acked = waited && waited->type == REDIS_REPLY_INTEGER ? waited->integer : 0;
    if (r->type == REDIS_REPLY_ERROR) {
      const std::string e = Str(r.get());
      if (StartsWith(e, "MOVED ")) {
        ++moved_;
        node = NodeOf(e, seedHost);
        // The retry goes to the node named in the reply even if this fails; the new map spares
        // later calls the detour.
        std::string ignored;
        Refresh(ignored);
        continue;
      }
      if (StartsWith(e, "ASK ")) {
        ++asked_;
        node = NodeOf(e, seedHost);
        // The slot is still moving and its old master still owns it, so only this command goes to
        // the other node.
        asking = true;
        continue;
      }
      if (StartsWith(e, "TRYAGAIN") || StartsWith(e, "CLUSTERDOWN") || StartsWith(e, "LOADING") ||
          StartsWith(e, "MASTERDOWN") || StartsWith(e, "READONLY")) {
        why = "Redis at " + node + ": " + e;
        if (!pause(backoffMs)) break;
        continue;
      }
    }
    // Other error replies, such as a wrong type, are the caller's to handle.
    return r;
  }
  throw StoreError("Redis Cluster: " + (why.empty() ? std::string("too many redirections") : why));
}

}  // namespace hm
