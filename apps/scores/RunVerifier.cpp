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
#include <filesystem>
#include <fstream>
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
// What was read of the line before a time-out stays in `line` for the next call.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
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
    const auto start = std::chrono::steady_clock::now();
    VerifyOutcome outcome = Run(w, job->text);
    outcome.replaySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  // Each worker's runs make their scratch folders in a folder of its own, which goes when the worker
  // does: a worker killed mid-run leaves nothing behind.
  const char* tmp = std::getenv("TMPDIR");
  std::string scratch = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/hollowmere-verify-XXXXXX";
  if (!mkdtemp(scratch.data())) scratch.clear();
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TMPDIR=", 7) != 0) env.emplace_back(*e);
  if (!scratch.empty()) env.push_back("TMPDIR=" + scratch);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  std::unique_lock lock(pids_);
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    if (!scratch.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(scratch, ec);
    }
    std::fprintf(stderr, "hollowmere-scores: cannot start a verifier (%s): %s\n", program.c_str(), std::strerror(rc));
    return false;
  }
  w = Worker{pid, in[1], out[0], std::move(scratch)};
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
  if (!was.scratch.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(was.scratch, ec);
  }
}

double RunVerifier::CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces: the fields are counted from its closing one.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2)
    return -1;
  static const double kTick = static_cast<double>(sysconf(_SC_CLK_TCK));
  return static_cast<double>(utime + stime) / kTick;
}

VerifyOutcome RunVerifier::Run(Worker& w, const std::string& text) {
  using Clock = std::chrono::steady_clock;
  VerifyOutcome o;
  o.kind = VerifyOutcome::Kind::Failed;
  if (w.pid < 0 && !Start(w)) {
    o.why = "no verifier could be started";
    return o;
  }
  const Clock::time_point start = Clock::now();
  const Clock::time_point wallEnd =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.wallLimitSeconds));
  const double cpuStart = CpuSeconds(w.pid);
  // CPU time this run has used; without /proc, time on the clock stands in for it.
  auto used = [&] {
    const double now = cpuStart >= 0 ? CpuSeconds(w.pid) : -1;
    return now >= 0 ? now - cpuStart : std::chrono::duration<double>(Clock::now() - start).count();
  };
  const std::string head = std::to_string(text.size()) + "\n";
  std::string line;
  bool answered = WriteAll(w.toWorker, head.data(), head.size()) && WriteAll(w.toWorker, text.data(), text.size());
  bool timedOut = false;
  bool overBudget = false;
  while (answered) {
    const double left = settings_.timeBudgetSeconds - used();
    if (left <= 0) {
      overBudget = true;
      answered = false;
      break;
    }
    const Clock::time_point now = Clock::now();
    if (now >= wallEnd) {
      timedOut = true;
      answered = false;
      break;
    }
    // Look again when the budget would be spent if the worker had the CPU all the while.
    const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(left, 0.005)));
    if (ReadLine(w.fromWorker, line, std::min(now + wait, wallEnd), timedOut)) break;
    if (!timedOut) answered = false;  // the worker's end of the pipe closed: it died
  }
  // What the sender is charged: for a run stopped at the budget, the budget.
  o.cpuSeconds = overBudget ? settings_.timeBudgetSeconds : std::max(0.0, used());
  if (!answered) {
    Stop(w, true);
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return Stopped();
    }
    if (overBudget) o.kind = VerifyOutcome::Kind::TooLong;
    o.why = overBudget ? "over the time budget"
            : timedOut ? "the verifier got too little CPU time before the wall-clock limit"
                       : "the verifier stopped on this run";
    return o;
  }
  unsigned long long hash = 0;
  int mode = 0, finished = 0;
  if (line.rfind("ok ", 0) == 0 &&
      std::sscanf(line.c_str(), "ok %d %d %d %d %llx %d", &o.score, &o.frames, &mode, &finished, &hash, &o.rifts) == 6) {
    o.kind = VerifyOutcome::Kind::Replayed;
    o.mode = static_cast<float>(mode);
    o.finished = finished != 0;
    o.stateHash = hash;
  } else if (line.rfind("bad ", 0) == 0) {
    o.kind = VerifyOutcome::Kind::BadReplay;
    o.why = line.substr(4);
  } else {
    // Not an answer of the worker program: the server's fault, and the worker is not trusted again.
    Stop(w, true);
    o.why = "the verifier answered: " + line.substr(0, 200);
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
      std::snprintf(line, sizeof line, "ok %d %d %d %d %" PRIx64 " %d\n", r.score, r.frames, r.mode == 1 ? 1 : 0,
                    r.ended != "timeout" ? 1 : 0, r.stateHash, r.rifts);
      answer = line;
    }
    if (!WriteAll(answers, answer.data(), answer.size())) return 0;
  }
}

}  // namespace hm
