// The work queue between stateless fronts and verifiers on other machines: a Redis Stream read through
// one consumer group. A front puts a run on it (once per run id, however often it is resent) and waits
// a bounded time for its verdict; a verifier takes runs (first any a quiet verifier held past the idle
// time, by XAUTOCLAIM; then new ones), records the verdict under the run id (the first one kept) and
// acknowledges and deletes the entry, so the stream holds only undecided runs. A run delivered more
// than `maxTries` times is parked with its reason instead of tried for ever. A verifier announces each
// verdict on a channel that the fronts listen to, so a front hears it at once (and reads it anew every
// quarter second should it miss the word).
// Works on a single Redis and on a cluster alike (the stream's keys share one hash tag).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace hm {

class RedisCluster;

/// One run on the queue, as the front took it.
struct StreamRun {
  std::string entry;  ///< the stream entry's id (set when taken from the queue)
  std::string name, mode, runId, replay, date, digest;
  int64_t claimed = 0;
  int64_t deliveries = 0;  ///< times handed to a verifier, this one included
  std::string ticketId;    ///< the ticket the run was played on (the front checked it)
};

/// A run's verdict as the front answers it.
struct QueueVerdict {
  int status = 503;
  std::string body;    ///< the JSON answer
  int retryAfter = 0;  ///< seconds, for a 503
  double cpuSeconds = 0;  ///< what the verifier's worker spent on the run, charged to its sender's budgets
};

class StreamQueue {
 public:
  struct Settings {
    std::string redis = "127.0.0.1:6379";  ///< any node of a cluster, or the one server
    std::string prefix = "hm";
    std::string consumer;                   ///< this verifier's name in the group (host and pid when empty)
    int maxTries = 3;                       ///< deliveries of a run before it is parked
    std::chrono::milliseconds claimIdle{30000};  ///< a run held this long without an answer is taken over
    std::chrono::milliseconds block{1000};  ///< how long a verifier's read waits for a new run
    int64_t maxQueued = 10000;              ///< undecided runs beyond which a front answers busy
    /// How long a verdict is kept for a resend whose answer was lost: an hour, as every run of the peak
    /// keeps one; an accepted run's own answer stays in the store for longer, and a later resend of a
    /// refused one is only verified again.
    int64_t verdictSeconds = 3600;
  };

  explicit StreamQueue(Settings settings);
  ~StreamQueue();
  StreamQueue(const StreamQueue&) = delete;
  StreamQueue& operator=(const StreamQueue&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

  // The front's side.
  /// The verdict of `run` if it comes within `bound`: from a verdict recorded before, or after queueing
  /// the run (unless it is queued already). nullopt when it has not come in time. Throws StoreError.
  std::optional<QueueVerdict> SubmitAndAwait(const StreamRun& run, std::chrono::milliseconds bound);
  std::optional<QueueVerdict> Verdict(const std::string& name, const std::string& runId);

  // The verifier's side.
  /// The next run to decide: one a quiet verifier held past the idle time, else a new one (waiting up to
  /// the block time); nullopt when none came. Throws StoreError.
  std::optional<StreamRun> Next();
  /// Records a verdict under the run id; the first one recorded stays. True when this one is it.
  bool Record(const StreamRun& run, const QueueVerdict& verdict);
  /// The run is decided: acknowledged and taken off the stream.
  void Done(const StreamRun& run);
  /// Notes why an attempt at the run failed (kept for its parking).
  void NoteFailure(const StreamRun& run, const std::string& why);
  /// Takes the run off the queue into the parked stream with `reason`, its verdict a 503 for its sender.
  void Park(const StreamRun& run, const std::string& reason);

  int64_t Depth();           ///< undecided runs (waiting or held by a verifier)
  double OldestSeconds();    ///< age of the oldest undecided run (0 when none)
  int64_t Parked();          ///< runs parked
  const Settings& settings() const { return settings_; }

 private:
  std::string Key(const std::string& what) const;
  /// The front's listener for verdicts announced, started with its first wait.
  void Listen();
  std::string PlayerKey(const std::string& name, const std::string& what, const std::string& runId) const;

  Settings settings_;
  std::shared_ptr<RedisCluster> redis_;
  bool ok_ = false;
  std::string error_;
  std::mutex waitMutex_;
  std::condition_variable announced_;
  struct Wait {
    int waiters = 0;
    bool announced = false;
  };
  std::map<std::string, Wait> waiting_;  // verdict keys waited for here
  std::once_flag listening_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> listenFd_{-1};
  std::thread listener_;
};

}  // namespace hm
