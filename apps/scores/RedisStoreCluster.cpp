// RedisStore's layout in a Redis Cluster. A script may only touch keys of one slot, so the keys take
// hash tags by what they belong to: a player's keys by player ({p:ann}: the player, their runs, their
// achievements), a board's keys by mode and period ({classic:all}: the board, its dates, its order; a
// board of a month or week would be {classic:2026-12}), and a token or a skeleton a key of its own. A
// ticket and its player's held tickets are the player's too, so claiming a run and using its ticket are
// one script; a ticket id's owner is a key of its own, for finding a ticket by its id alone. A
// write that spans two of these is steps, each safe to repeat, ordered so that a crash between them
// leaves nothing a resend does not complete.
#include <hiredis/hiredis.h>

#include <cmath>
#include <cstdio>

#include "NameKey.h"
#include "RedisCluster.h"
#include "RedisStore.h"

namespace hm {
namespace {

// KEYS: player. ARGV: name, token hash, date.
constexpr const char* kClusterCreatePlayer = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1], 'token', ARGV[2], 'created', ARGV[3])
return 1
)lua";

// The claim of a run id, in the player's slot, with its ticket marked used by it. KEYS: the run, and for
// a run on a ticket the ticket and the player's held tickets of the mode. ARGV: score, digest, seconds
// it is kept, and for a ticket the run id and the ticket id. Answers what was there before (a claim
// "claim score digest", or the answer), nil for a new claim, or 2 for a ticket gone or another run's
// (nothing written).
constexpr const char* kClaimRun = R"lua(
local seen = redis.call('GET', KEYS[1])
if seen then return seen end
if #KEYS >= 3 then
  local used = redis.call('HGET', KEYS[2], 'used')
  if not used or (used ~= '' and used ~= ARGV[4]) then return 2 end
  redis.call('HSET', KEYS[2], 'used', ARGV[4])
  redis.call('ZREM', KEYS[3], ARGV[5])
end
redis.call('SET', KEYS[1], 'claim ' .. ARGV[1] .. ' ' .. ARGV[2], 'EX', ARGV[3])
return false
)lua";

// The board's part of a run, as in the single server's script; repeating it for the same run changes
// nothing (ZADD GT does not take the same best again with a later order).
// KEYS: the board, its dates, its order's counter. ARGV: name, score, date. Answers {best, rank}.
constexpr const char* kBoardRun = R"lua(
local seq = redis.call('INCR', KEYS[3])
local ordered = tonumber(ARGV[2]) * 4294967296 + (4294967295 - (seq % 4294967296))
if redis.call('ZADD', KEYS[1], 'GT', 'CH', ordered, ARGV[1]) == 1 then
  redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
end
local best = math.floor(tonumber(redis.call('ZSCORE', KEYS[1], ARGV[1])) / 4294967296)
return {string.format('%d', best), redis.call('ZREVRANK', KEYS[1], ARGV[1]) + 1}
)lua";

// KEYS: player, progress, progress dates.
constexpr const char* kClusterBlockPlayer = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], 'blocked', '1')
redis.call('DEL', KEYS[2], KEYS[3])
return 1
)lua";

// KEYS: board, dates. ARGV: name.
constexpr const char* kClusterUnboard = R"lua(
redis.call('ZREM', KEYS[1], ARGV[1])
redis.call('HDEL', KEYS[2], ARGV[1])
return 1
)lua";

std::string Text(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len) : "";
}

RedisCluster::Reply Checked(RedisCluster::Reply r) {
  if (r->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(r->str, r->len));
  return r;
}

std::string Hex(const TokenHash& h) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : h) (s += kHex[b >> 4]) += kHex[b & 15];
  return s;
}

}  // namespace

std::string RedisStore::TaggedKey(const std::string& a) const {
  const size_t colon = a.find(':');
  const std::string family = a.substr(0, colon);
  const std::string rest = colon == std::string::npos ? "" : a.substr(colon + 1);
  if (family == "player" || family == "progress" || family == "progress-dates") return prefix_ + ":{p:" + rest + "}:" + family;
  if (family == "held") {
    // "held:<player key>:<mode>".
    const size_t at = rest.find(':');
    return prefix_ + ":{p:" + rest.substr(0, at) + "}:held:" + (at == std::string::npos ? "" : rest.substr(at + 1));
  }
  if (family == "run") {
    // "run:<player key>:<id>"; a player key has no colon.
    const size_t at = rest.find(':');
    return prefix_ + ":{p:" + rest.substr(0, at) + "}:run:" + (at == std::string::npos ? "" : rest.substr(at + 1));
  }
  if (family == "board" || family == "dates" || family == "order") return prefix_ + ":{" + rest + ":all}:" + family;
  // A token, a skeleton, the counts: each a key of its own, wherever it falls.
  return prefix_ + ":" + a;
}

bool RedisStore::ClusterCreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) {
  Lease c(*this);
  const std::string key = NameKey(name);
  // The skeleton first: a look-alike that claimed it is another player. A claim of this very name left
  // by a creation that failed midway is this player's to finish.
  const std::string skeleton = Key("skeleton:" + NameSkeleton(name));
  if (cluster_->Command({"SET", skeleton, key, "NX"}, skeleton)->type == REDIS_REPLY_NIL) {
    const std::string holder = Text(Checked(cluster_->Command({"GET", skeleton}, skeleton)).get());
    if (holder != key) return false;
  }
  // The token before the player: a token whose player never came finds no one, while a player whose
  // token never came could never be signed in.
  const std::string tokenKey = Key("token:" + Hex(token));
  Checked(cluster_->Command({"SET", tokenKey, key}, tokenKey));
  const std::string player = Key("player:" + key);
  RedisCluster::Reply made = Checked(cluster_->Command(
      {"EVAL", kClusterCreatePlayer, "1", player, name, std::string(token.begin(), token.end()), date}, player));
  if (made->type == REDIS_REPLY_INTEGER && made->integer == 1) return true;
  Checked(cluster_->Command({"DEL", tokenKey}, tokenKey));
  return false;
}

std::string RedisStore::TicketKey(const std::string& playerKey, const std::string& id) const {
  return cluster_ ? prefix_ + ":{p:" + playerKey + "}:ticket:" + id : prefix_ + ":ticket:" + id;
}

std::optional<RunAnswer> RedisStore::ClusterSubmitRun(const std::string& name, const std::string& mode,
                                                      const std::string& runId, const std::string& ticketId,
                                                      int64_t score, const std::string& date, const std::string& digest) {
  Lease c(*this);
  const std::string key = NameKey(name);
  const std::string run = Key("run:" + key + ":" + runId);
  // 1. The claim, in the player's slot: of racing submissions of one id, one claims it, and it uses the
  // ticket in the same script. A claim left by a step that failed midway already holds the ticket.
  std::vector<std::string> claim{"EVAL", kClaimRun, "1", run, std::to_string(score), digest, std::to_string(kRunMemorySeconds)};
  if (!ticketId.empty()) {
    claim[2] = "3";
    claim.insert(claim.begin() + 4, {TicketKey(key, ticketId), Key("held:" + key + ":" + mode)});
    claim.push_back(runId);
    claim.push_back(ticketId);
  }
  RedisCluster::Reply seen = Checked(cluster_->Command(claim, run));
  if (seen->type == REDIS_REPLY_INTEGER && seen->integer == 2) return std::nullopt;
  const std::string before = Text(seen.get());
  long long counted = score;
  std::string countedDigest = digest;
  if (!before.empty()) {
    long long s = 0, best = 0, rank = 0;
    char d[65] = "";
    if (std::sscanf(before.c_str(), "claim %lld %64s", &s, d) >= 1) {
      // Claimed, and perhaps never finished (its server failed midway): finished here, as the claim's run.
      counted = s;
      countedDigest = d;
    } else if (std::sscanf(before.c_str(), "%lld %lld %lld %64s", &s, &best, &rank, d) >= 3) {
      return RunAnswer{s, best, rank, true, d};
    } else {
      throw StoreError("Redis: an unexpected run record");
    }
  }
  // 2. The board, in the board's slot. A day's board is listed first: a cluster has no one place to scan
  // for them, and blocking a player and letting old days go both need them all.
  const std::string board = Key("board:" + mode);
  if (mode.find('@') != std::string::npos) Checked(cluster_->Command({"SADD", Key("day-boards"), mode}, Key("day-boards")));
  // With a replica wait, each of the two masters written keeps the promise of the answer.
  long long acked = 0;
  auto replicated = [&] {
    if (waitReplicas_ > 0 && acked < waitReplicas_)
      throw StoreError("Redis: the run reached " + std::to_string(acked) + " of " + std::to_string(waitReplicas_) +
                       " replicas in time");
  };
  const std::vector<std::string> boardRun{"EVAL", kBoardRun, "3", board, Key("dates:" + mode), Key("order:" + mode),
                                          name, std::to_string(counted), date};
  RedisCluster::Reply placed = Checked(waitReplicas_ > 0 ? cluster_->CommandAndWait(boardRun, board, waitReplicas_, waitMs_, acked)
                                                         : cluster_->Command(boardRun, board));
  replicated();
  if (placed->type != REDIS_REPLY_ARRAY || placed->elements != 2) throw StoreError("Redis: an unexpected answer to a run");
  const long long best = std::atoll(Text(placed->element[0]).c_str());
  const long long rank = placed->element[1]->integer;
  // 3. The answer over the claim, so a resend is answered from it.
  const std::string answer = std::to_string(counted) + " " + std::to_string(best) + " " + std::to_string(rank) + " " + countedDigest;
  const std::vector<std::string> keep{"SET", run, answer, "EX", std::to_string(kRunMemorySeconds)};
  Checked(waitReplicas_ > 0 ? cluster_->CommandAndWait(keep, run, waitReplicas_, waitMs_, acked) : cluster_->Command(keep, run));
  replicated();
  return RunAnswer{counted, best, rank, !before.empty(), countedDigest};
}

bool RedisStore::ClusterBlock(const std::string& name) {
  Lease c(*this);
  const std::string key = NameKey(name);
  const std::string player = Key("player:" + key);
  const std::string shown = Text(Checked(cluster_->Command({"HGET", player, "name"}, player)).get());
  if (shown.empty()) return false;
  // Blocked first, so that no new run of theirs counts while they leave the boards.
  RedisCluster::Reply r = Checked(cluster_->Command(
      {"EVAL", kClusterBlockPlayer, "3", player, Key("progress:" + key), Key("progress-dates:" + key)}, player));
  if (r->type != REDIS_REPLY_INTEGER || r->integer != 1) return false;
  std::vector<std::string> boards{"classic", "hardcore"};
  for (const std::string& day : ClusterDayBoards()) boards.push_back(day);
  for (const std::string& mode : boards) {
    const std::string board = Key("board:" + mode);
    Checked(cluster_->Command({"EVAL", kClusterUnboard, "2", board, Key("dates:" + mode), shown}, board));
  }
  return true;
}

std::vector<std::string> RedisStore::ClusterDayBoards() {
  const std::string list = Key("day-boards");
  RedisCluster::Reply r = Checked(cluster_->Command({"SMEMBERS", list}, list));
  std::vector<std::string> out;
  for (size_t i = 0; r->type == REDIS_REPLY_ARRAY && i < r->elements; ++i) out.push_back(Text(r->element[i]));
  return out;
}

void RedisStore::ClusterForgetDayBoards(const std::string& day) {
  const std::string list = Key("day-boards");
  for (const std::string& mode : ClusterDayBoards()) {
    const size_t at = mode.rfind('@');
    if (at == std::string::npos || mode.compare(at + 1, std::string::npos, day) >= 0) continue;
    const std::string board = Key("board:" + mode);
    Checked(cluster_->Command({"DEL", board, Key("dates:" + mode), Key("order:" + mode)}, board));
    Checked(cluster_->Command({"SREM", list, mode}, list));
  }
}

}  // namespace hm
