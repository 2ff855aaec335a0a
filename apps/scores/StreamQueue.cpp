/*
 * Hands runs from the servers that receive them to the verifiers over a Redis stream, and brings
 * the verdicts back. SubmitAndAwait adds a run once and waits; a verifier loops over Next, then
 * calls Record and Done, or NoteFailure and later Park when a run cannot be decided. A verdict is
 * stored under a key of its own and then announced on a channel, where a listener thread wakes the
 * waiting callers. The announcement only shortens the wait, since the stored key is what counts.
 * The waiting_ map is shared by the listener and the callers under waitMutex_.
 */
#include "StreamQueue.h"

#include <hiredis/hiredis.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "NameKey.h"
#include "RedisCluster.h"
#include "ScoreStore.h"

namespace hm {
namespace {

using nlohmann::json;
// Verifiers share this one group, so Redis gives a new entry to just one of them and remembers who
// holds it.
constexpr const char* kGroup = "verifiers";

// Gives an empty string for null, nil and every other reply type. The length is used, so binary
// data such as a replay survives zero bytes.
std::string Str(const redisReply* r) {
  return r && (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS) ? std::string(r->str, r->len) : "";
}

// Turns an error reply into a StoreError and passes other replies through, so a call can be
// wrapped and its result used in place.
RedisCluster::Reply Checked(RedisCluster::Reply r) {
  if (r->type == REDIS_REPLY_ERROR) throw StoreError("Redis: " + std::string(r->str, r->len));
  return r;
}

// An entry [id, [field, value, ...]] into a run; false for one trimmed away (nil fields).
bool ReadEntry(const redisReply* e, StreamRun& run) {
  if (!e || e->type != REDIS_REPLY_ARRAY || e->elements != 2 || e->element[1]->type != REDIS_REPLY_ARRAY) return false;
  run.entry = Str(e->element[0]);
  const redisReply* f = e->element[1];
  // Fields come as flat pairs of name and value. An odd one at the end is left out, and unknown
  // names are ignored, so new fields can be added without upsetting older readers.
  for (size_t i = 0; i + 1 < f->elements; i += 2) {
    const std::string k = Str(f->element[i]), v = Str(f->element[i + 1]);
    if (k == "name") run.name = v;
    else if (k == "mode") run.mode = v;
    else if (k == "run_id") run.runId = v;
    else if (k == "replay") run.replay = v;
    else if (k == "date") run.date = v;
    else if (k == "digest") run.digest = v;
    else if (k == "claimed") run.claimed = std::atoll(v.c_str());
    else if (k == "ticket") run.ticketId = v;
  }
  // Both are needed to build the run's keys; without them its verdict could not be stored.
  return !run.name.empty() && !run.runId.empty();
}

std::string VerdictText(const QueueVerdict& v) {
  // The body is nested as JSON and not as a quoted string. ReadVerdict writes it out again, so
  // spacing and key order may differ from what was recorded: a body with b before a comes back
  // with a first.
  return json{{"status", v.status}, {"retry", v.retryAfter}, {"cpu", v.cpuSeconds}, {"body", json::parse(v.body, nullptr, false)}}.dump();
}

std::optional<QueueVerdict> ReadVerdict(const std::string& text) {
  json j = json::parse(text, nullptr, false);
  // Unreadable text counts as no verdict, so a waiting caller goes on waiting.
  if (!j.is_object() || !j.contains("status") || !j.contains("body")) return std::nullopt;
  return QueueVerdict{j.value("status", 503), j["body"].dump(), j.value("retry", 0), j.value("cpu", 0.0)};
}

}  // namespace

// Leaves ok_ false and a message in error_ if Redis cannot be reached or the group cannot be made;
// a StoreError does not leave the constructor.
StreamQueue::StreamQueue(Settings settings) : settings_(std::move(settings)) {
  if (settings_.consumer.empty()) {
    char host[256] = "";
    // One byte less than the buffer, which starts out zeroed, so even a name cut short ends in a
    // zero. Process 4242 on host web1 becomes the consumer web1:4242.
    gethostname(host, sizeof host - 1);
    settings_.consumer = std::string(host) + ":" + std::to_string(getpid());
  }
  redis_ = std::make_shared<RedisCluster>(settings_.redis);
  if (!redis_->ok()) {
    error_ = redis_->error();
    return;
  }
  try {
    const std::string stream = Key("runs");
    // From the stream's start, so that runs queued before the first verifier came are read too.
    RedisCluster::Reply r = redis_->Command({"XGROUP", "CREATE", stream, kGroup, "0", "MKSTREAM"}, stream);
    // BUSYGROUP means that another process made the group earlier, which is the normal case after
    // the first start.
    if (r->type == REDIS_REPLY_ERROR && std::string(r->str, r->len).rfind("BUSYGROUP", 0) != 0)
      throw StoreError("Redis: " + std::string(r->str, r->len));
    ok_ = true;
  } catch (const StoreError& e) {
    error_ = e.what();
  }
}

StreamQueue::~StreamQueue() {
  stopping_ = true;
  // The listener blocks in its read: ending its connection ends the read.
  if (const int fd = listenFd_.load(); fd >= 0) shutdown(fd, SHUT_RDWR);
  // There is no thread to join if nobody ever waited for a verdict, as in a process that only
  // verifies.
  if (listener_.joinable()) listener_.join();
}

// Keeps one subscription open for the life of the queue, connecting again whenever it breaks.
// Announcements made in between are lost, which the waiting callers make up for by reading the key
// themselves.
void StreamQueue::Listen() {
  listener_ = std::thread([this] {
    const std::string channel = Key("verdicts");
    while (!stopping_) {
      // Any node that answers: a cluster carries what is published to every node.
      std::vector<std::string> nodes = redis_->Masters();
      // The configured address comes last, as a fallback when no listed master answers.
      nodes.push_back(settings_.redis);
      redisContext* c = nullptr;
      for (const std::string& node : nodes) {
        const size_t colon = node.rfind(':');
        timeval t{1, 0};
        c = redisConnectWithTimeout(node.substr(0, colon).c_str(), std::atoi(node.c_str() + colon + 1), t);
        if (c && !c->err) break;
        if (c) redisFree(c);
        c = nullptr;
      }
      if (c) {
        listenFd_ = c->fd;
        // The destructor sets stopping_ and then reads listenFd_, while this thread stores the
        // descriptor and then checks stopping_. Whichever comes first, one of the two sees the
        // other and ends the connection, so the read below cannot block forever.
        if (stopping_) shutdown(c->fd, SHUT_RDWR);
        if (auto* r = static_cast<redisReply*>(redisCommand(c, "SUBSCRIBE %b", channel.data(), channel.size()))) {
          freeReplyObject(r);
          void* reply = nullptr;
          while (!stopping_ && redisGetReply(c, &reply) == REDIS_OK) {
            auto* m = static_cast<redisReply*>(reply);
            // A published message arrives as three parts: the word message, the channel and the
            // payload, which here is the verdict's key.
            if (m && m->type == REDIS_REPLY_ARRAY && m->elements == 3 && Str(m->element[0]) == "message") {
              const std::string key = Str(m->element[2]);
              std::lock_guard lock(waitMutex_);
              auto it = waiting_.find(key);
              // Keys that nobody waits for in this process are ignored, so the map does not grow
              // with other servers' runs.
              if (it != waiting_.end()) it->second.announced = true;
              // All callers share one condition variable, so all are woken and each checks its own
              // flag.
              announced_.notify_all();
            }
            if (m) freeReplyObject(m);
            reply = nullptr;
          }
        }
        // Cleared before redisFree closes the descriptor, because its number may then be given to
        // another socket.
        listenFd_ = -1;
      }
      if (c) redisFree(c);
      // Keeps the loop from spinning while no node answers.
      if (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
}

// In a cluster only the part in braces picks the slot, so the queue's keys all live on one node.
std::string StreamQueue::Key(const std::string& what) const { return settings_.prefix + ":{queue}:" + what; }

// The braces hold the player's key, which puts one player's verdicts and markers in the same slot
// while different players spread over the cluster.
std::string StreamQueue::PlayerKey(const std::string& name, const std::string& what, const std::string& runId) const {
  return settings_.prefix + ":{p:" + NameKey(name) + "}:" + what + ":" + runId;
}

// Nothing means undecided, or decided so long ago that the verdict has expired.
std::optional<QueueVerdict> StreamQueue::Verdict(const std::string& name, const std::string& runId) {
  const std::string key = PlayerKey(name, "verdict", runId);
  RedisCluster::Reply r = Checked(redis_->Command({"GET", key}, key));
  if (r->type != REDIS_REPLY_STRING) return std::nullopt;
  return ReadVerdict(Str(r.get()));
}

// Returns nothing when the bound passes first. The run stays queued, and sending it again picks up
// the verdict or waits for the same entry.
std::optional<QueueVerdict> StreamQueue::SubmitAndAwait(const StreamRun& run, std::chrono::milliseconds bound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  if (auto v = Verdict(run.name, run.runId)) return v;
  // Once per run id while it is undecided: a resend waits for the same entry instead of adding one.
  const std::string queued = PlayerKey(run.name, "queued", run.runId);
  // The marker must outlive every try, or a resend would queue the run twice. With claimIdle at
  // one minute and maxTries at 3 it lasts 4 x 60 + 60 = 300 seconds, after which it expires even
  // if nobody removed it.
  const auto hold = std::chrono::duration_cast<std::chrono::seconds>(settings_.claimIdle * (settings_.maxTries + 1)).count() + 60;
  if (Checked(redis_->Command({"SET", queued, "1", "NX", "EX", std::to_string(hold)}, queued))->type != REDIS_REPLY_NIL) {
    if (Depth() >= settings_.maxQueued) {
      // Without this a later resend would find the marker and wait for an entry that was never
      // added.
      Checked(redis_->Command({"DEL", queued}, queued));
      return QueueVerdict{503, R"({"error":"busy"})", 5};
    }
    // The cap is twice the allowed queue plus 1000: a maxQueued of 500 trims at about 2000
    // entries, and the tilde lets Redis keep somewhat more.
    const std::string stream = Key("runs");
    // The length cap only guards memory should the fronts' check above be raced past; decided runs
    // leave the stream as they are decided, so it holds the undecided ones alone.
    Checked(redis_->Command({"XADD", stream, "MAXLEN", "~", std::to_string(settings_.maxQueued * 2 + 1000), "*", "name",
                             run.name, "mode", run.mode, "run_id", run.runId, "claimed", std::to_string(run.claimed),
                             "digest", run.digest, "date", run.date, "ticket", run.ticketId, "replay", run.replay},
                            stream));
  }
  std::call_once(listening_, [this] { Listen(); });
  const std::string key = PlayerKey(run.name, "verdict", run.runId);
  {
    std::lock_guard lock(waitMutex_);
    // Counted, because several requests may wait for the same run. Registering before the first
    // read below means that a verdict announced in between is still noticed.
    ++waiting_[key].waiters;
  }
  // Undoes the registration on every way out, including a StoreError from Verdict. The entry goes
  // with its last waiter.
  struct Unwait {
    StreamQueue& q;
    const std::string& key;
    ~Unwait() {
      std::lock_guard lock(q.waitMutex_);
      auto it = q.waiting_.find(key);
      if (it != q.waiting_.end() && --it->second.waiters <= 0) q.waiting_.erase(it);
    }
  } unwait{*this, key};
  // Announced or not, the verdict is read again every quarter second: a word missed costs that much.
  while (std::chrono::steady_clock::now() < until) {
    if (auto v = Verdict(run.name, run.runId)) return v;
    // Taken after the read and released at the end of each round, so the mutex is not held during
    // a call to Redis.
    std::unique_lock lock(waitMutex_);
    announced_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(250)),
                          [&] { return waiting_[key].announced; });
  }
  // A last read, for a verdict that arrived during the final wait.
  return Verdict(run.name, run.runId);
}

// Takes over an abandoned run if there is one, and otherwise blocks for up to settings_.block for
// a new one. Nothing returned means that no run could be had this time, so the caller simply asks
// again.
std::optional<StreamRun> StreamQueue::Next() {
  const std::string stream = Key("runs");
  // First a run held past the idle time by a verifier that went quiet (crashed, or cut off).
  const std::string idle = std::to_string(settings_.claimIdle.count());
  RedisCluster::Reply claimed = Checked(
      redis_->Command({"XAUTOCLAIM", stream, kGroup, settings_.consumer, idle, "0-0", "COUNT", "1"}, stream));
  if (claimed->type == REDIS_REPLY_ARRAY && claimed->elements >= 2 && claimed->element[1]->type == REDIS_REPLY_ARRAY) {
    const redisReply* list = claimed->element[1];
    for (size_t i = 0; i < list->elements; ++i) {
      StreamRun run;
      // An entry trimmed from the stream has no fields left to verify, so it is passed over.
      if (!ReadEntry(list->element[i], run)) continue;
      // The claim's reply does not say how often an entry was handed out, so the group's pending
      // list is asked. Its fourth value is the count: 1 for the first delivery, 2 after one
      // takeover.
      RedisCluster::Reply pending =
          Checked(redis_->Command({"XPENDING", stream, kGroup, run.entry, run.entry, "1"}, stream));
      if (pending->type == REDIS_REPLY_ARRAY && pending->elements == 1 && pending->element[0]->elements >= 4)
        run.deliveries = pending->element[0]->element[3]->integer;
      return run;
    }
  }
  RedisCluster::Reply fresh = Checked(redis_->Command({"XREADGROUP", "GROUP", kGroup, settings_.consumer, "COUNT", "1",
                                                       "BLOCK", std::to_string(settings_.block.count()), "STREAMS",
                                                       stream, ">"},
                                                      stream));
  // A wait that ran out gives nil, not an empty list.
  if (fresh->type != REDIS_REPLY_ARRAY || fresh->elements == 0) return std::nullopt;
  const redisReply* entries = fresh->element[0]->element[1];
  for (size_t i = 0; i < entries->elements; ++i) {
    StreamRun run;
    if (!ReadEntry(entries->element[i], run)) continue;
    run.deliveries = 1;
    return run;
  }
  return std::nullopt;
}

// Returns true only if this verdict was the first. NX keeps an earlier one, so two verifiers that
// worked on the same run cannot change an answer already given. The key is written before it is
// announced, so whoever is woken finds it.
bool StreamQueue::Record(const StreamRun& run, const QueueVerdict& verdict) {
  const std::string key = PlayerKey(run.name, "verdict", run.runId);
  const bool first =
      Checked(redis_->Command({"SET", key, VerdictText(verdict), "NX", "EX", std::to_string(settings_.verdictSeconds)}, key))
          ->type != REDIS_REPLY_NIL;
  // Told to every front, whichever waits for it (the first verdict or an earlier one: either is there).
  const std::string channel = Key("verdicts");
  Checked(redis_->Command({"PUBLISH", channel, key}, channel));
  return first;
}

// Call it after Record: once the queued marker is gone, a resend that found no verdict would be
// queued anew. Acknowledging takes the entry off the group's pending list, and deleting it keeps
// Depth to the undecided runs.
void StreamQueue::Done(const StreamRun& run) {
  const std::string stream = Key("runs");
  Checked(redis_->Command({"XACK", stream, kGroup, run.entry}, stream));
  Checked(redis_->Command({"XDEL", stream, run.entry}, stream));
  const std::string failures = Key("failures");
  Checked(redis_->Command({"HDEL", failures, run.entry}, failures));
  const std::string queued = PlayerKey(run.name, "queued", run.runId);
  Checked(redis_->Command({"DEL", queued}, queued));
}

// Keeps only the latest reason for each entry. Park adds it to its own, and Done clears it.
void StreamQueue::NoteFailure(const StreamRun& run, const std::string& why) {
  const std::string failures = Key("failures");
  Checked(redis_->Command({"HSET", failures, run.entry, why}, failures));
}

// Gives up on a run: copies it to the parked stream, answers its sender and takes it out of the
// queue. The copy comes first because Done deletes the original.
void StreamQueue::Park(const StreamRun& run, const std::string& reason) {
  const std::string failures = Key("failures");
  const std::string last = Str(Checked(redis_->Command({"HGET", failures, run.entry}, failures)).get());
  // With the reason "gave up" and a last failure "timeout" this reads "gave up: timeout". The
  // copy's tries leave out the present delivery, so a run handed out for the 4th time is parked
  // with 3.
  const std::string why = last.empty() ? reason : reason + ": " + last;
  const std::string parked = Key("parked");
  Checked(redis_->Command({"XADD", parked, "MAXLEN", "~", "10000", "*", "entry", run.entry, "name", run.name, "mode",
                           run.mode, "run_id", run.runId, "claimed", std::to_string(run.claimed), "digest", run.digest,
                           "date", run.date, "ticket", run.ticketId, "tries", std::to_string(run.deliveries - 1), "reason", why, "replay",
                           run.replay},
                          parked));
  // Not the run's fault as far as anyone knows: its sender keeps it and asks again much later.
  Record(run, QueueVerdict{503, json{{"error", "parked"}, {"detail", why}}.dump(), 3600});
  Done(run);
}

// Counts the runs being verified as well as those waiting, since an entry stays in the stream
// until Done. A stream that does not exist counts as 0.
int64_t StreamQueue::Depth() {
  const std::string stream = Key("runs");
  RedisCluster::Reply r = Checked(redis_->Command({"XLEN", stream}, stream));
  return r->type == REDIS_REPLY_INTEGER ? r->integer : 0;
}

int64_t StreamQueue::Parked() {
  const std::string parked = Key("parked");
  RedisCluster::Reply r = Checked(redis_->Command({"XLEN", parked}, parked));
  return r->type == REDIS_REPLY_INTEGER ? r->integer : 0;
}

// The age of the first entry still in the stream, whether waiting or being verified; 0 when it is
// empty.
double StreamQueue::OldestSeconds() {
  const std::string stream = Key("runs");
  RedisCluster::Reply first = Checked(redis_->Command({"XRANGE", stream, "-", "+", "COUNT", "1"}, stream));
  if (first->type != REDIS_REPLY_ARRAY || first->elements == 0) return 0;
  const std::string id = Str(first->element[0]->element[0]);
  // An entry's id is the milliseconds of the Redis clock that took it: compared with that clock.
  RedisCluster::Reply now = Checked(redis_->Command({"TIME"}, stream));
  if (now->type != REDIS_REPLY_ARRAY || now->elements != 2) return 0;
  // TIME gives seconds and microseconds, both turned into milliseconds; atof stops at the dash in
  // an id. For the id 9000-0 and a time of 12 s and 500000 us, the age is (12500 - 9000) / 1000 =
  // 3.5 seconds.
  const double nowMs = std::atof(Str(now->element[0]).c_str()) * 1000 + std::atof(Str(now->element[1]).c_str()) / 1000;
  return std::max(0.0, (nowMs - std::atof(id.c_str())) / 1000);
}

}  // namespace hm
