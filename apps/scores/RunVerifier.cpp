#include "RunVerifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>

#include "HeadlessRun.h"
#include "apps/AppSetup.h"
#include "platform/InputScript.h"

extern char** environ;

namespace hm {
namespace {

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = read(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// One line from `fd` ("\n" dropped), waiting at most until `deadline`; false on a time-out or the end.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
  line.clear();
  timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count() + 1, 60000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;
    char c;
    const ssize_t r = read(fd, &c, 1);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    if (c == '\n') return true;
    if (line.size() > 4096) return false;
    line += c;
  }
}

VerifyOutcome Stopped() {
  VerifyOutcome o;
  o.kind = VerifyOutcome::Kind::Stopped;
  return o;
}

}  // namespace

struct RunVerifier::Job {
  std::string text;
  std::promise<VerifyOutcome> done;
};

RunVerifier::RunVerifier(Settings settings) : settings_(std::move(settings)) {
  // A worker that dies while its run is written to it must not take the server down.
  signal(SIGPIPE, SIG_IGN);
  workers_.resize(static_cast<size_t>(std::max(1, settings_.workers)));
  for (Worker& w : workers_) Start(w);  // started now, so their sound bank is made before the first run
  for (Worker& w : workers_) threads_.emplace_back([this, &w] { Serve(w); });
}

RunVerifier::~RunVerifier() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  {
    // Replays under way are cut short: their callers get "stopped", not a wait for the time budget.
    std::lock_guard lock(pids_);
    for (Worker& w : workers_)
      if (w.pid > 0) ::kill(w.pid, SIGKILL);
  }
  for (auto& t : threads_) t.join();
  for (Worker& w : workers_) Stop(w, false);
}

std::optional<VerifyOutcome> RunVerifier::Verify(const std::string& replayText) {
  auto job = std::make_shared<Job>();
  job->text = replayText;
  std::future<VerifyOutcome> result = job->done.get_future();
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return Stopped();
    if (static_cast<int>(waiting_.size()) >= settings_.maxWaiting) return std::nullopt;
    waiting_.push_back(job);
  }
  wake_.notify_one();
  return result.get();
}

std::pair<int, int> RunVerifier::Load() {
  std::lock_guard lock(mutex_);
  return {replaying_, static_cast<int>(waiting_.size())};
}

void RunVerifier::Serve(Worker& w) {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (stopping_) {
        for (auto& left : waiting_) left->done.set_value(Stopped());
        waiting_.clear();
        return;
      }
      job = std::move(waiting_.front());
      waiting_.pop_front();
      ++replaying_;
    }
    VerifyOutcome outcome = Run(w, job->text);
    {
      std::lock_guard lock(mutex_);
      --replaying_;
    }
    job->done.set_value(std::move(outcome));
  }
}

bool RunVerifier::Start(Worker& w) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return false;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Nothing else goes along: httplib's sockets are not close-on-exec, and a worker holding a copy of a
  // client's connection (or of the listening socket) would keep it open after the server closed it.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<std::string> args{settings_.workerProgram};
  args.insert(args.end(), settings_.workerArgs.begin(), settings_.workerArgs.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string& program = settings_.workerProgram;
  pid_t pid = -1;
  std::unique_lock lock(pids_);
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    std::fprintf(stderr, "hollowmere-scores: cannot start a verifier (%s): %s\n", program.c_str(), std::strerror(rc));
    return false;
  }
  w = Worker{pid, in[1], out[0]};
  return true;
}

void RunVerifier::Stop(Worker& w, bool kill) {
  if (w.pid < 0) return;
  const Worker was = w;
  {
    std::lock_guard lock(pids_);
    if (kill) ::kill(was.pid, SIGKILL);
    w = Worker{};
  }
  close(was.toWorker);  // a worker reading its next run sees the end and exits
  close(was.fromWorker);
  int status = 0;
  while (waitpid(was.pid, &status, 0) < 0 && errno == EINTR) {
  }
}

VerifyOutcome RunVerifier::Run(Worker& w, const std::string& text) {
  VerifyOutcome o;
  if (w.pid < 0 && !Start(w)) {
    o.why = "no verifier could be started";
    return o;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(settings_.timeBudgetSeconds));
  const std::string head = std::to_string(text.size()) + "\n";
  std::string line;
  bool timedOut = false;
  if (!WriteAll(w.toWorker, head.data(), head.size()) || !WriteAll(w.toWorker, text.data(), text.size()) ||
      !ReadLine(w.fromWorker, line, deadline, timedOut)) {
    Stop(w, true);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return Stopped();
    }
    if (timedOut) o.kind = VerifyOutcome::Kind::TooLong;
    o.why = timedOut ? "over the time budget" : "the verifier stopped on this run";
    return o;
  }
  unsigned long long hash = 0;
  int mode = 0, finished = 0;
  if (line.rfind("ok ", 0) == 0 &&
      std::sscanf(line.c_str(), "ok %d %d %d %d %llx", &o.score, &o.frames, &mode, &finished, &hash) == 5) {
    o.kind = VerifyOutcome::Kind::Replayed;
    o.mode = static_cast<float>(mode);
    o.finished = finished != 0;
    o.stateHash = hash;
  } else {
    o.why = line.rfind("bad ", 0) == 0 ? line.substr(4) : "the verifier answered: " + line;
  }
  return o;
}

int RunVerifier::WorkerMain() {
  // Answers go to a private copy of stdout; whatever the game prints lands on stderr.
  const int answers = dup(1);
  dup2(2, 1);
  // A replay starts from a fresh data folder of its own, never from one named for the server.
  unsetenv("HOLLOWMERE_DATA_DIR");
  // A replay writes no WAV: no sound device, nothing made, mixed or listened to (what a run sounds like
  // changes nothing of it).
  std::string head, text;
  for (;;) {
    head.clear();
    char c;
    while (ReadAll(0, &c, 1) && c != '\n' && head.size() < 20) head += c;
    if (head.empty()) return 0;  // the server closed the pipe
    char* end = nullptr;
    const unsigned long long n = std::strtoull(head.c_str(), &end, 10);
    if (*end != '\0' || n > InputScript::kMaxFileBytes) return 2;
    text.resize(n);
    if (!ReadAll(0, text.data(), n)) return 0;
    InputScript script;
    std::string why, answer;
    if (!InputScript::Parse(text, script, why)) {
      for (char& ch : why)
        if (ch == '\n') ch = ' ';
      answer = "bad " + why + "\n";
    } else {
      AppData data("", AppData::Use::Scratch);  // a fresh data folder per run, as every headless run has
      const RunResult r = ReplayRun(script);
      char line[128];
      std::snprintf(line, sizeof line, "ok %d %d %d %d %" PRIx64 "\n", r.score, r.frames, r.mode == 1 ? 1 : 0,
                    r.ended != "timeout" ? 1 : 0, r.stateHash);
      answer = line;
    }
    if (!WriteAll(answers, answer.data(), answer.size())) return 0;
  }
}

}  // namespace hm
