// A verifier's side of the work queue: threads that take runs from the stream, replay them on the run
// verifier's workers, decide each as the front would (the same refusals, the run recorded in the store
// by its id, so a run verified twice counts once), record the verdict and acknowledge it. A run whose
// replay fails by the server's fault is left unacknowledged, for this or another verifier to take over
// after the idle time; one that has failed on every try is parked.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Metrics.h"
#include "RunVerifier.h"
#include "ScoreStore.h"
#include "StreamQueue.h"

namespace hm {

class QueueVerifier {
 public:
  struct Settings {
    int threads = 2;                    ///< runs decided at once (the run verifier's workers)
    int maxFrames = 216000;             ///< as the front's --max-frames
    std::function<std::string()> today;  ///< the UTC day (tests pin it)
    Metrics* metrics = nullptr;          ///< where replay times and verdicts are counted, if anywhere
  };

  /// Starts nothing: Start runs the threads, Step decides one run on the caller's thread.
  QueueVerifier(StreamQueue& queue, RunVerifier& verifier, ScoreStore& store, Settings settings);
  ~QueueVerifier();
  QueueVerifier(const QueueVerifier&) = delete;
  QueueVerifier& operator=(const QueueVerifier&) = delete;

  void Start();
  /// Stops the threads after the run each holds (a run being replayed is left to be taken over).
  void Stop();

  /// What one run taken from the queue came to.
  enum class Result { None, Decided, Retry, Parked };
  Result Step();

 private:
  QueueVerdict Decide(const StreamRun& run, const VerifyOutcome& outcome, std::string& refusal);

  StreamQueue& queue_;
  RunVerifier& verifier_;
  ScoreStore& store_;
  Settings settings_;
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> threads_;
};

}  // namespace hm
