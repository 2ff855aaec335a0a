#include "RedisStore.h"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "NameKey.h"
#include "PlayerToken.h"
#include "RedisCluster.h"

namespace hm {
namespace {

// KEYS: player, token, skeleton. ARGV: name, token hash, date, player key.
constexpr const char* kCreatePlayer = R"lua(
if redis.call('EXISTS', KEYS[1]) == 1 or redis.call('EXISTS', KEYS[3]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'name', ARGV[1], 'token', ARGV[2], 'created', ARGV[3])
redis.call('SET', KEYS[2], ARGV[4])
redis.call('SET', KEYS[3], ARGV[4])
return 1
)lua";

// A board's score is the best times 2^32 plus what is left of 2^32 after the order it was reached in,
// so that equal bests rank the earlier first; every value stays an exact integer in a double while a
// best is under 2^21.
// KEYS: the run, the mode's board, the mode's dates, the order's counter, and for a run on a ticket
// the ticket and its player's held tickets of the mode. ARGV: name, score, date, seconds the run is
// kept, the run's digest, and for a ticket the run id and the ticket id.
// Answers {1, answer} for a run seen before, {2, ''} for a ticket gone or used by another run, else
// {0, answer}; the answer is "score best rank digest".
constexpr const char* kSubmitRun = R"lua(
local seen = redis.call('GET', KEYS[1])
if seen then return {1, seen} end
if #KEYS >= 6 then
  local used = redis.call('HGET', KEYS[5], 'used')
  if not used or (used ~= '' and used ~= ARGV[6]) then return {2, ''} end
  redis.call('HSET', KEYS[5], 'used', ARGV[6])
  redis.call('ZREM', KEYS[6], ARGV[7])
end
local seq = redis.call('INCR', KEYS[4])
local ordered = tonumber(ARGV[2]) * 4294967296 + (4294967295 - (seq % 4294967296))
if redis.call('ZADD', KEYS[2], 'GT', 'CH', ordered, ARGV[1]) == 1 then
  redis.call('HSET', KEYS[3], ARGV[1], ARGV[3])
end
local best = math.floor(tonumber(redis.call('ZSCORE', KEYS[2], ARGV[1])) / 4294967296)
local rank = redis.call('ZREVRANK', KEYS[2], ARGV[1])
local answer = ARGV[2] .. ' ' .. string.format('%d', best) .. ' ' .. (rank + 1) .. ' ' .. ARGV[5]
redis.call('SET', KEYS[1], answer, 'EX', ARGV[4])
return {0, answer}
)lua";

// A player's unused tickets of a mode are a sorted set by when each expires; only the newest maxHeld
// stay. KEYS: that set, then each new ticket's key. ARGV: now, maxHeld, the player's key, seconds a
// ticket is remembered past its end, the prefix of a ticket's key, then id, mode, seed, issued, expires
// of each ticket.
constexpr const char* kIssueTickets = R"lua(
local now = tonumber(ARGV[1])
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', now)
for i = 2, #KEYS do
  local a = 5 + (i - 2) * 5
  if redis.call('EXISTS', KEYS[i]) == 0 then
    redis.call('HSET', KEYS[i], 'owner', ARGV[3], 'mode', ARGV[a + 2], 'seed', ARGV[a + 3], 'issued', ARGV[a + 4],
               'expires', ARGV[a + 5], 'used', '')
    redis.call('EXPIREAT', KEYS[i], tonumber(ARGV[a + 5]) + tonumber(ARGV[4]))
    redis.call('ZADD', KEYS[1], tonumber(ARGV[a + 5]), ARGV[a + 1])
  end
end
local over = redis.call('ZCARD', KEYS[1]) - tonumber(ARGV[2])
if over > 0 then
  for _, id in ipairs(redis.call('ZRANGE', KEYS[1], 0, over - 1)) do redis.call('DEL', ARGV[5] .. id) end
  redis.call('ZREMRANGEBYRANK', KEYS[1], 0, over - 1)
end
return 1
)lua";

// Boards of plain bests (before the order was folded in) get the order of their ranks.
// KEYS: the boards, then the order's counter.
constexpr const char* kOrderBoards = R"lua(
for i = 1, #KEYS - 1 do
  local all = redis.call('ZREVRANGE', KEYS[i], 0, -1, 'WITHSCORES')
  for j = 1, #all, 2 do
    local seq = redis.call('INCR', KEYS[#KEYS])
    redis.call('ZADD', KEYS[i], 'XX', tonumber(all[j + 1]) * 4294967296 + (4294967295 - seq), all[j])
  end
end
return 1
)lua";

// KEYS: player, classic board, hardcore board, classic dates, hardcore dates, progress, progress dates.
// ARGV: name.
constexpr const char* kBlock = R"lua(
if redis.call('EXISTS', KEYS[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], 'blocked', '1')
redis.call('ZREM', KEYS[2], ARGV[1])
redis.call('ZREM', KEYS[3], ARGV[1])
redis.call('HDEL', KEYS[4], ARGV[1])
redis.call('HDEL', KEYS[5], ARGV[1])
redis.call('DEL', KEYS[6], KEYS[7])
return 1
)lua";

int64_t BestOf(const std::string& ordered) { return static_cast<int64_t>(std::floor(std::strtod(ordered.c_str(), nullptr) / 4294967296.0)); }

// KEYS: progress, dates. ARGV: id, progress, date.
constexpr const char* kRaise = R"lua(
local now = redis.call('HGET', KEYS[1], ARGV[1])
if now and tonumber(now) >= tonumber(ARGV[2]) then return 0 end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
return 1
)lua";

// Two digits a byte, so 0xa5 gives "a5". This text goes into the token's key; the player's record
// holds the raw bytes.
std::string Hex(const TokenHash& h) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : h) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

}  // namespace

// Owns one hiredis reply and frees it. The accessors dereference r, so it must not be null, which
// holds for what Command returns. The static Str reads an element still owned by its array reply;
// a nil or a number reads as "".
struct RedisStore::Reply {
  std::unique_ptr<redisReply, void (*)(void*)> r{nullptr, freeReplyObject};
  redisReply* operator->() const { return r.get(); }
  bool Nil() const { return r->type == REDIS_REPLY_NIL; }
  std::string Str() const { return r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS ? std::string(r->str, r->len) : ""; }
  static std::string Str(const redisReply* e) {
    return e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS ? std::string(e->str, e->len) : "";
  }
};

RedisStore::RedisStore(const std::string& address, const std::string& prefix, int connections) : prefix_(prefix) {
  const size_t colon = address.rfind(':');
  host_ = colon == std::string::npos ? address : address.substr(0, colon);
  if (colon != std::string::npos) port_ = std::atoi(address.c_str() + colon + 1);
  idle_.assign(static_cast<size_t>(std::max(1, connections)), nullptr);
  std::string why;
  redisContext* first = Connect(why);
  if (!first) {
    error_ = why;
    return;
  }
  idle_.back() = first;
  // ZADD GT came with Redis 6.2; an older server would take GT for a member and corrupt the board.
  try {
    Lease c(*this);
    Reply info = Command(c, {"INFO", "server"});
    const std::string text = info.Str();
    const size_t at = text.find("redis_version:");
    int major = 0, minor = 0;
    if (at == std::string::npos || std::sscanf(text.c_str() + at, "redis_version:%d.%d", &major, &minor) != 2 ||
        major * 100 + minor < 602) {
      error_ = "Redis at " + address + " is older than 6.2 (no ZADD GT)";
      return;
    }
    // A cluster node: from here on every command goes by its key's slot.
    if (Command(c, {"INFO", "cluster"}).Str().find("cluster_enabled:1") != std::string::npos) {
      auto cluster = std::make_shared<RedisCluster>(address);
      if (!cluster->ok()) {
        error_ = cluster->error();
        return;
      }
      cluster_ = std::move(cluster);
    }
    // Keys written before schema 2: the boards get their order, the players their skeletons. (A cluster
    // starts with the tagged keys, which came later.)
    if (!cluster_ && Command(c, {"GET", Key("schema")}).Nil()) {
      Command(c, {"EVAL", kOrderBoards, "3", Key("board:classic"), Key("board:hardcore"), Key("order")});
      std::string cursor = "0";
      do {
        Reply page = Command(c, {"SCAN", cursor, "MATCH", Key("player:*"), "COUNT", "1000"});
        if (page->type != REDIS_REPLY_ARRAY || page->elements != 2) break;
        cursor = Reply::Str(page->element[0]);
        for (size_t i = 0; i < page->element[1]->elements; ++i) {
          const std::string player = Reply::Str(page->element[1]->element[i]);
          const std::string name = Command(c, {"HGET", player, "name"}).Str();
          if (!name.empty()) Command(c, {"SET", Key("skeleton:" + NameSkeleton(name)), NameKey(name), "NX"});
        }
      } while (cursor != "0");
      Command(c, {"SET", Key("schema"), "2"});
    }
    ok_ = true;
  } catch (const StoreError& e) {
    error_ = e.what();
  }
}

RedisStore::~RedisStore() {
  for (redisContext* c : idle_)
    if (c) redisFree(c);
}

RedisStore::Lease::Lease(RedisStore& store) : store_(store) {
  std::unique_lock lock(store_.mutex_);
  store_.returned_.wait(lock, [&] { return !store_.idle_.empty(); });
  ctx_ = store_.idle_.back();
  store_.idle_.pop_back();
}

RedisStore::Lease::~Lease() {
  {
    std::lock_guard lock(store_.mutex_);
    store_.idle_.push_back(ctx_);
  }
  store_.returned_.notify_one();
}

redisContext* RedisStore::Connect(std::string& why) const {
  timeval timeout{2, 0};
  redisContext* ctx = redisConnectWithTimeout(host_.c_str(), port_, timeout);
  if (!ctx || ctx->err) {
    why = "cannot reach Redis at " + host_ + ":" + std::to_string(port_) + ": " + (ctx ? ctx->errstr : "out of memory");
    if (ctx) redisFree(ctx);
    return nullptr;
  }
  redisSetTimeout(ctx, timeout);
  return ctx;
}

RedisStore::Reply RedisStore::Command(Lease& c, const std::vector<std::string>& args) {
  if (cluster_) {
    // Routed by the command's key: EVAL's first key (a script's keys share one slot), no key for the
    // server's own commands, else the first argument.
    std::string key;
    const std::string& name = args[0];
    if (name == "EVAL" || name == "EVALSHA") {
      if (args.size() > 3 && args[2] != "0") key = args[3];
    } else if (name != "INFO" && name != "CONFIG" && name != "PING" && args.size() > 1) {
      key = args[1];
    }
    Reply reply;
    reply.r = cluster_->Command(args, key);
    if (reply->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(reply->str, reply->len));
    return reply;
  }
  std::vector<const char*> argv;
  std::vector<size_t> lens;
  for (const auto& a : args) {
    argv.push_back(a.data());
    lens.push_back(a.size());
  }
  std::string why;
  redisContext*& ctx = c.ctx();
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!ctx && !(ctx = Connect(why))) throw StoreError(why);
    Reply reply;
    reply.r.reset(static_cast<redisReply*>(redisCommandArgv(ctx, static_cast<int>(argv.size()), argv.data(), lens.data())));
    if (!reply.r) {
      // The connection broke: once more on a new one (every command here may be repeated safely).
      why = ctx->errstr;
      redisFree(ctx);
      ctx = nullptr;
      continue;
    }
    if (reply->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(reply->str, reply->len));
    return reply;
  }
  throw StoreError("Redis: " + why);
}

bool RedisStore::CreatePlayer(const std::string& name, const TokenHash& token, const std::string& date) {
  if (cluster_) return ClusterCreatePlayer(name, token, date);
  Lease c(*this);
  const std::string key = NameKey(name);
  Reply r = Command(c, {"EVAL", kCreatePlayer, "3", Key("player:" + key), Key("token:" + Hex(token)),
                        Key("skeleton:" + NameSkeleton(name)), name, std::string(token.begin(), token.end()), date, key});
  return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
}

std::optional<std::string> RedisStore::PlayerByToken(const TokenHash& token) {
  Lease c(*this);
  Reply key = Command(c, {"GET", Key("token:" + Hex(token))});
  if (key.Nil()) return std::nullopt;
  Reply r = Command(c, {"HMGET", Key("player:" + key.Str()), "name", "token"});
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 2) return std::nullopt;
  const std::string stored = Reply::Str(r->element[1]);
  if (stored.size() != token.size() ||
      !PlayerToken::SameHash(token.data(), reinterpret_cast<const uint8_t*>(stored.data())))
    return std::nullopt;
  return Reply::Str(r->element[0]);
}

namespace {
// "score best rank digest" (no digest for runs kept before digests) into an answer.
std::optional<RunAnswer> ReadAnswer(const std::string& text, bool duplicate) {
  long long score, best, rank;
  char digest[65] = "";
  const int n = std::sscanf(text.c_str(), "%lld %lld %lld %64s", &score, &best, &rank, digest);
  if (n < 3) return std::nullopt;
  return RunAnswer{score, best, rank, duplicate, digest};
}
}  // namespace

std::optional<RunAnswer> RedisStore::FindRun(const std::string& name, const std::string& runId) {
  Lease c(*this);
  Reply r = Command(c, {"GET", Key("run:" + NameKey(name) + ":" + runId)});
  if (r.Nil()) return std::nullopt;
  return ReadAnswer(r.Str(), true);
}

RunAnswer RedisStore::SubmitRun(const std::string& name, const std::string& mode, const std::string& runId,
                                int64_t score, const std::string& date, const std::string& digest) {
  return *SubmitTicketRun(name, mode, runId, "", score, date, digest);
}

std::optional<RunAnswer> RedisStore::SubmitTicketRun(const std::string& name, const std::string& mode,
                                                     const std::string& runId, const std::string& ticketId,
                                                     int64_t score, const std::string& date, const std::string& digest) {
  if (cluster_) return ClusterSubmitRun(name, mode, runId, ticketId, score, date, digest);
  Lease c(*this);
  std::vector<std::string> args{"EVAL", kSubmitRun, "4", Key("run:" + NameKey(name) + ":" + runId), Key("board:" + mode),
                                Key("dates:" + mode), Key("order"), name, std::to_string(score), date,
                                std::to_string(kRunMemorySeconds), digest};
  if (!ticketId.empty()) {
    args[2] = "6";
    args.insert(args.begin() + 7, {TicketKey(NameKey(name), ticketId), Key("held:" + NameKey(name) + ":" + mode)});
    args.push_back(runId);
    args.push_back(ticketId);
  }
  Reply r = Command(c, args);
  if (r->type == REDIS_REPLY_ARRAY && r->elements == 2 && r->element[0]->type == REDIS_REPLY_INTEGER &&
      r->element[0]->integer == 2)
    return std::nullopt;
  std::optional<RunAnswer> a;
  if (r->type == REDIS_REPLY_ARRAY && r->elements == 2) a = ReadAnswer(Reply::Str(r->element[1]), r->element[0]->integer == 1);
  if (!a) throw StoreError("Redis: an unexpected answer to a run");
  if (waitReplicas_ > 0) AwaitReplicas(c);
  return *a;
}

void RedisStore::AwaitReplicas(Lease& c) {
  // On the connection that wrote, with no second try: WAIT on a new connection would wait for nothing.
  redisContext*& ctx = c.ctx();
  Reply w;
  if (ctx) w.r.reset(static_cast<redisReply*>(redisCommand(ctx, "WAIT %d %d", waitReplicas_, waitMs_)));
  if (ctx && !w.r) {
    // The connection broke: opened again on its next use.
    redisFree(ctx);
    ctx = nullptr;
  }
  if (!w.r || w->type != REDIS_REPLY_INTEGER || w->integer < waitReplicas_)
    throw StoreError("Redis: the run reached " + std::to_string(w.r && w->type == REDIS_REPLY_INTEGER ? w->integer : 0) +
                     " of " + std::to_string(waitReplicas_) + " replicas in time");
}

void RedisStore::IssueTickets(const std::string& name, const std::vector<Ticket>& tickets, int maxHeld, int64_t now) {
  Lease c(*this);
  const std::string key = NameKey(name);
  std::vector<std::string> modes;
  for (const Ticket& t : tickets)
    if (std::find(modes.begin(), modes.end(), t.mode) == modes.end()) modes.push_back(t.mode);
  if (cluster_) {
    // A ticket is kept in its player's slot, so that the run that uses it is recorded with it in one
    // script; FindTicket knows the id only, so the id's owner is a key of its own, written first: an
    // owner whose ticket never came finds no ticket.
    for (const Ticket& t : tickets) {
      const std::string owner = Key("ticket-owner:" + t.id);
      Command(c, {"SET", owner, key, "EXAT", std::to_string(t.expires + kTicketMemorySeconds)});
    }
  }
  for (const std::string& mode : modes) {
    std::vector<std::string> keys{Key("held:" + key + ":" + mode)}, argv{std::to_string(now), std::to_string(std::max(0, maxHeld)), key,
                                                                          std::to_string(kTicketMemorySeconds), TicketKey(key, "")};
    for (const Ticket& t : tickets) {
      if (t.mode != mode) continue;
      keys.push_back(TicketKey(key, t.id));
      for (std::string v : {t.id, t.mode, std::to_string(t.seed), std::to_string(t.issued), std::to_string(t.expires)})
        argv.push_back(std::move(v));
    }
    std::vector<std::string> args{"EVAL", kIssueTickets, std::to_string(keys.size())};
    args.insert(args.end(), keys.begin(), keys.end());
    args.insert(args.end(), argv.begin(), argv.end());
    Command(c, args);
  }
}

std::optional<Ticket> RedisStore::FindTicket(const std::string& id) {
  Lease c(*this);
  std::string ticketKey = Key("ticket:" + id);
  if (cluster_) {
    Reply owner = Command(c, {"GET", Key("ticket-owner:" + id)});
    if (owner.Nil()) return std::nullopt;
    ticketKey = TicketKey(owner.Str(), id);
  }
  Reply r = Command(c, {"HMGET", ticketKey, "owner", "mode", "seed", "issued", "expires", "used"});
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 6 || r->element[0]->type != REDIS_REPLY_STRING) return std::nullopt;
  auto text = [&](size_t i) { return Reply::Str(r->element[i]); };
  return Ticket{id, text(0), text(1), std::strtoull(text(2).c_str(), nullptr, 10), std::atoll(text(3).c_str()),
                std::atoll(text(4).c_str()), text(5)};
}

bool RedisStore::Blocked(const std::string& name) {
  Lease c(*this);
  return Command(c, {"HGET", Key("player:" + NameKey(name)), "blocked"}).Str() == "1";
}

bool RedisStore::Block(const std::string& name) {
  if (cluster_) return ClusterBlock(name);
  Lease c(*this);
  const std::string key = NameKey(name);
  const std::string shown = Command(c, {"HGET", Key("player:" + key), "name"}).Str();
  if (shown.empty()) return false;
  Reply r = Command(c, {"EVAL", kBlock, "7", Key("player:" + key), Key("board:classic"), Key("board:hardcore"),
                        Key("dates:classic"), Key("dates:hardcore"), Key("progress:" + key), Key("progress-dates:" + key),
                        shown});
  if (r->type != REDIS_REPLY_INTEGER || r->integer != 1) return false;
  // The boards of the day's staircase ("board:<mode>@<day>"), however many days there are: a blocked
  // player leaves those too (the player is blocked first, so no new best lands meanwhile).
  std::string cursor = "0";
  do {
    Reply page = Command(c, {"SCAN", cursor, "MATCH", Key("board:") + "*@*", "COUNT", "1000"});
    if (page->type != REDIS_REPLY_ARRAY || page->elements != 2) throw StoreError("Redis: an unexpected answer to SCAN");
    cursor = Reply::Str(page->element[0]);
    const redisReply* keys = page->element[1];
    for (size_t i = 0; keys->type == REDIS_REPLY_ARRAY && i < keys->elements; ++i) {
      const std::string board = Reply::Str(keys->element[i]);
      Command(c, {"ZREM", board, shown});
      Command(c, {"HDEL", Key("dates:") + board.substr(Key("board:").size()), shown});
    }
  } while (cursor != "0");
  return true;
}

void RedisStore::ForgetDayBoards(const std::string& day) {
  if (cluster_) return ClusterForgetDayBoards(day);
  Lease c(*this);
  // A day's board and its dates are named "<mode>@<day>"; a mode's own have no "@".
  const std::string board = Key("board:");
  std::string cursor = "0";
  do {
    Reply page = Command(c, {"SCAN", cursor, "MATCH", board + "*@*", "COUNT", "1000"});
    if (page->type != REDIS_REPLY_ARRAY || page->elements != 2) throw StoreError("Redis: an unexpected answer to SCAN");
    cursor = Reply::Str(page->element[0]);
    const redisReply* keys = page->element[1];
    for (size_t i = 0; keys->type == REDIS_REPLY_ARRAY && i < keys->elements; ++i) {
      const std::string key = Reply::Str(keys->element[i]);
      const size_t at = key.rfind('@');
      if (at == std::string::npos || key.compare(at + 1, std::string::npos, day) >= 0) continue;
      Command(c, {"DEL", key, Key("dates:") + key.substr(board.size())});
    }
  } while (cursor != "0");
}

std::vector<ScoreEntry> RedisStore::Top(const std::string& mode, int limit) {
  Lease c(*this);
  Reply r = Command(c, {"ZREVRANGE", Key("board:" + mode), "0", std::to_string(limit - 1), "WITHSCORES"});
  std::vector<ScoreEntry> out;
  if (r->type != REDIS_REPLY_ARRAY || r->elements == 0) return out;
  std::vector<std::string> hmget{"HMGET", Key("dates:" + mode)};
  for (size_t i = 0; i + 1 < r->elements; i += 2) {
    ScoreEntry e;
    e.rank = static_cast<int64_t>(out.size()) + 1;
    e.name = Reply::Str(r->element[i]);
    e.score = BestOf(Reply::Str(r->element[i + 1]));
    hmget.push_back(e.name);
    out.push_back(std::move(e));
  }
  Reply dates = Command(c, hmget);
  for (size_t i = 0; i < out.size() && dates->type == REDIS_REPLY_ARRAY && i < dates->elements; ++i)
    out[i].date = Reply::Str(dates->element[i]);
  return out;
}

std::optional<ScoreEntry> RedisStore::Best(const std::string& name, const std::string& mode) {
  Lease c(*this);
  Reply shown = Command(c, {"HGET", Key("player:" + NameKey(name)), "name"});
  if (shown.Nil()) return std::nullopt;
  ScoreEntry e;
  e.name = shown.Str();
  Reply score = Command(c, {"ZSCORE", Key("board:" + mode), e.name});
  if (score.Nil()) return std::nullopt;
  e.score = BestOf(score.Str());
  Reply rank = Command(c, {"ZREVRANK", Key("board:" + mode), e.name});
  e.rank = rank->type == REDIS_REPLY_INTEGER ? rank->integer + 1 : 0;
  e.date = Command(c, {"HGET", Key("dates:" + mode), e.name}).Str();
  return e;
}

void RedisStore::RaiseAchievement(const std::string& name, const std::string& id, double progress,
                                  const std::string& date) {
  Lease c(*this);
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", progress);
  const std::string key = NameKey(name);
  Command(c, {"EVAL", kRaise, "2", Key("progress:" + key), Key("progress-dates:" + key), id, text, date});
}

std::vector<AchievementEntry> RedisStore::Achievements(const std::string& name) {
  Lease c(*this);
  const std::string key = NameKey(name);
  Reply progress = Command(c, {"HGETALL", Key("progress:" + key)});
  Reply dates = Command(c, {"HGETALL", Key("progress-dates:" + key)});
  std::map<std::string, AchievementEntry> byId;
  for (size_t i = 0; progress->type == REDIS_REPLY_ARRAY && i + 1 < progress->elements; i += 2) {
    const std::string id = Reply::Str(progress->element[i]);
    byId[id] = AchievementEntry{id, std::atof(Reply::Str(progress->element[i + 1]).c_str()), ""};
  }
  for (size_t i = 0; dates->type == REDIS_REPLY_ARRAY && i + 1 < dates->elements; i += 2) {
    auto it = byId.find(Reply::Str(dates->element[i]));
    if (it != byId.end()) it->second.date = Reply::Str(dates->element[i + 1]);
  }
  std::vector<AchievementEntry> out;
  for (auto& [id, a] : byId) out.push_back(std::move(a));
  return out;
}

void RedisStore::CountRefusal(const std::string& reason) {
  Lease c(*this);
  Command(c, {"HINCRBY", Key("refusals"), reason, "1"});
}

std::string RedisStore::Problem() {
  Lease c(*this);
  try {
    const std::string text = Command(c, {"INFO", "persistence"}).Str();
    for (const char* failed : {"rdb_last_bgsave_status:err", "aof_last_write_status:err", "aof_last_bgrewrite_status:err"})
      if (text.find(failed) != std::string::npos) return std::string("Redis cannot persist (") + failed + ")";
    // A write as a run's is: refused when Redis is out of memory or stops writes on a failed save.
    Command(c, {"INCR", Key("health")});
  } catch (const StoreError& e) {
    return e.what();
  }
  return "";
}

std::string RedisStore::DurabilityWarning() {
  Lease c(*this);
  const std::string where = "Redis at " + host_ + ":" + std::to_string(port_);
  const std::string text = Command(c, {"INFO", "persistence"}).Str();
  const size_t at = text.find("aof_enabled:");
  if (at == std::string::npos) return where + " does not say whether it keeps an append-only file";
  if (text.compare(at + 12, 1, "1") != 0)
    return where + " keeps no append-only file: runs answered \"accepted\" since its last snapshot are lost when it "
           "stops; set appendonly yes";
  // CONFIG may be renamed away on a managed service; then the append-only file is all that can be seen.
  try {
    Reply fsync = Command(c, {"CONFIG", "GET", "appendfsync"});
    if (fsync->type == REDIS_REPLY_ARRAY && fsync->elements == 2 && Reply::Str(fsync->element[1]) == "no")
      return where + " leaves syncing its append-only file to the system (appendfsync no): set appendfsync everysec "
             "or always";
  } catch (const StoreError&) {
  }
  return "";
}

int64_t RedisStore::UsedMemory() {
  Lease c(*this);
  const std::string text = Command(c, {"INFO", "memory"}).Str();
  const size_t at = text.find("used_memory:");
  return at == std::string::npos ? 0 : std::atoll(text.c_str() + at + 12);
}

std::map<std::string, int64_t> RedisStore::Refusals() {
  Lease c(*this);
  Reply r = Command(c, {"HGETALL", Key("refusals")});
  std::map<std::string, int64_t> out;
  for (size_t i = 0; r->type == REDIS_REPLY_ARRAY && i + 1 < r->elements; i += 2)
    out[Reply::Str(r->element[i])] = std::atoll(Reply::Str(r->element[i + 1]).c_str());
  return out;
}

// Board runs' recordings: "recording:<run id>" holds one (mode, name, score, replay), and
// "recordings:<mode>" names the run kept for each player with what a board's read needs of it ("run id
// score bytes name"), so that read is one command. Keys are named by the caller, never made up in a
// script, so that they can live on different nodes; a recording is written before the index names it,
// and the one it replaces is removed after, so a reader never finds an index naming nothing for long.
void RedisStore::KeepRecording(const KeptRecording& r) {
  Lease c(*this);
  const std::string key = NameKey(r.name);
  Command(c, {"HSET", Key("recording:" + r.runId), "mode", r.mode, "name", r.name, "score", std::to_string(r.score),
              "replay", r.replay});
  const std::string old = Command(c, {"HGET", Key("recordings:" + r.mode), key}).Str();
  Command(c, {"HSET", Key("recordings:" + r.mode), key,
              r.runId + " " + std::to_string(r.score) + " " + std::to_string(r.replay.size()) + " " + r.name});
  const std::string oldId = old.substr(0, old.find(' '));
  if (!oldId.empty() && oldId != r.runId) Command(c, {"DEL", Key("recording:" + oldId)});
}

std::optional<KeptRecording> RedisStore::Recording(const std::string& runId) {
  Lease c(*this);
  Reply r = Command(c, {"HMGET", Key("recording:" + runId), "mode", "name", "score", "replay"});
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 4 || r->element[3]->type != REDIS_REPLY_STRING) return std::nullopt;
  KeptRecording k{runId, Reply::Str(r->element[1]), Reply::Str(r->element[0]),
                  std::atoll(Reply::Str(r->element[2]).c_str()), Reply::Str(r->element[3]), 0};
  k.bytes = static_cast<int64_t>(k.replay.size());
  return k;
}

std::vector<KeptRecording> RedisStore::Recordings(const std::string& mode) {
  Lease c(*this);
  Reply index = Command(c, {"HVALS", Key("recordings:" + mode)});
  std::vector<KeptRecording> out;
  for (size_t i = 0; index->type == REDIS_REPLY_ARRAY && i < index->elements; ++i) {
    const std::string line = Reply::Str(index->element[i]);
    char id[80] = {};
    long long score = 0, bytes = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), "%79s %lld %lld %n", id, &score, &bytes, &used) < 3 || used <= 0) continue;
    out.push_back(KeptRecording{id, line.substr(static_cast<size_t>(used)), mode, score, "", bytes});
  }
  return out;
}

void RedisStore::ForgetRecordings(const std::vector<std::string>& runIds) {
  Lease c(*this);
  for (const std::string& id : runIds) {
    Reply r = Command(c, {"HMGET", Key("recording:" + id), "mode", "name"});
    if (r->type == REDIS_REPLY_ARRAY && r->elements == 2 && r->element[0]->type == REDIS_REPLY_STRING) {
      const std::string index = Key("recordings:" + Reply::Str(r->element[0]));
      const std::string key = NameKey(Reply::Str(r->element[1]));
      const std::string named = Command(c, {"HGET", index, key}).Str();
      if (named.substr(0, named.find(' ')) == id) Command(c, {"HDEL", index, key});
    }
    Command(c, {"DEL", Key("recording:" + id)});
  }
}

}  // namespace hm
