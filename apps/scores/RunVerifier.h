// Verifies runs by replaying them: a pool of worker processes (this program started again with
// --verify-worker), each replaying one run at a time on a fresh scene. Processes, not threads: the game
// keeps its singletons per process, and a run that hangs or crashes takes only its worker down, which is
// killed at the time budget and started again. The budget is the worker's own CPU time, so a machine
// too busy to give it that time is the server's fault (Failed, answered 503), not the run's.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace hm {

/// What a replay of a run gave.
struct VerifyOutcome {
  enum class Kind {
    Replayed,   ///< played to its last frame: the fields below hold what it reached
    BadReplay,  ///< the text is not a replay (`why` says where)
    TooLong,    ///< over the CPU time budget: the worker was stopped
    Failed,     ///< the server's fault, nothing decided: the worker died, could not start, answered
                ///< nonsense or got too little CPU before the wall-clock limit (`why` says which)
    Stopped,    ///< the verifier is shutting down: nothing was decided
  };
  Kind kind = Kind::BadReplay;
  int score = 0;
  int frames = 0;
  float mode = 0;
  bool finished = false;  ///< the run ended in the recording (not cut off before its end)
  uint64_t stateHash = 0;
  int rifts = 0;            ///< times the box slipped into the rift during the replay
  double cpuSeconds = 0;    ///< CPU time the worker spent on the run (the budget, for one stopped at it)
  std::string why;
  double replaySeconds = 0;  ///< time the worker held the run (0 when it never reached one)
};

class RunVerifier {
 public:
  struct Settings {
    std::string workerProgram;      ///< this server's own program file ...
    std::vector<std::string> workerArgs{"--verify-worker"};  ///< ... started with these arguments
    int workers = 2;                ///< processes replaying at once
    double timeBudgetSeconds = 10;  ///< the most CPU time one replay may use before its worker is stopped
    double wallLimitSeconds = 30;   ///< the longest one replay may take on the clock, however little CPU
                                    ///< it got; past it the run is undecided (Failed), not refused
    int maxWaiting = 8;             ///< runs waiting for a worker beyond which Verify refuses at once
  };

  explicit RunVerifier(Settings settings);
  ~RunVerifier();
  RunVerifier(const RunVerifier&) = delete;
  RunVerifier& operator=(const RunVerifier&) = delete;

  /// Replays `replayText`, blocking the calling thread until a worker has done it; nullopt when too many
  /// runs wait already (the caller answers "busy").
  std::optional<VerifyOutcome> Verify(const std::string& replayText);

  /// Runs being replayed now, and runs waiting for a worker.
  std::pair<int, int> Load();

  /// The worker's side: reads runs from fd 0 and answers on fd 1 until fd 0 closes. Returns the exit code.
  static int WorkerMain();

 private:
  struct Job;
  struct Worker {
    int pid = -1;
    int toWorker = -1;
    int fromWorker = -1;
    std::string scratch;  ///< the worker's TMPDIR, removed with whatever it left when the worker ends
  };
  void Serve(Worker& w);
  bool Start(Worker& w);
  void Stop(Worker& w, bool kill);
  VerifyOutcome Run(Worker& w, const std::string& text);
  /// CPU seconds (user and system) the process has used, or a negative number when it cannot be read.
  static double CpuSeconds(int pid);

  Settings settings_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> waiting_;
  bool stopping_ = false;
  int replaying_ = 0;
  std::mutex pids_;  // guards each worker's pid between its start and its reaping, for the destructor
  std::vector<Worker> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace hm
