#include "platform/services/online/OnlineGamesClient.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <random>
#include <utility>

#include "platform/FileIO.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/online/RunQueue.h"

namespace hm {

namespace {

// 128 random bits as hex: a run's id, made once per run, the server's key against counting it twice.
std::string NewRunId() {
  std::random_device rd;
  std::string id;
  char part[9];
  for (int i = 0; i < 4; ++i) {
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rd()));
    id += part;
  }
  return id;
}

bool IsToken(const std::string& t) {
  if (t.size() != 64) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// A name as one path segment: letters and digits as they are, everything else percent-encoded.
std::string PathPart(const std::string& name) {
  std::string out;
  char hex[4];
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string Join(const std::string& dir, const char* name) { return dir.empty() ? name : dir + "/" + name; }

}  // namespace

OnlineGamesClient::OnlineGamesClient(OnlineConfig config) : config_(std::move(config)) {
  queue_ = std::make_unique<RunQueue>(Join(config_.dataDir, kQueueFile), [this](std::string line) { Note(line); });
}

OnlineGamesClient::~OnlineGamesClient() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void OnlineGamesClient::Activate() {
  if (worker_.joinable()) return;
  worker_ = std::thread([this] { Loop(); });
  // The runs the last session could not send, and the player's token, are read off the main thread.
  Enqueue([this] {
    queue_->Load();
    queued_ = queue_->runs().size();
    SendQueued();
  });
}

void OnlineGamesClient::Post(std::function<void()> call) { ServiceCalls::Post(std::move(call)); }

void OnlineGamesClient::Note(std::string line) {
  Post([line = std::move(line)] { Log::Write(line); });
}

void OnlineGamesClient::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

void OnlineGamesClient::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      if (jobs_.empty()) {
        busy_ = false;
        idle_.notify_all();
        // Queued runs are tried again after a while, as long as any wait.
        wake_.wait_for(lock, std::chrono::seconds(config_.retrySeconds), [this] { return stop_ || !jobs_.empty(); });
      }
      if (stop_) {
        busy_ = false;
        idle_.notify_all();
        return;
      }
      if (!jobs_.empty()) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
      } else if (queued_ > 0) {
        job = [this] { SendQueued(); };
      } else {
        continue;
      }
      busy_ = true;
    }
    job();
  }
}

bool OnlineGamesClient::Drain(int timeoutMs) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return jobs_.empty() && !busy_; });
}

size_t OnlineGamesClient::queued() const { return queued_; }

bool OnlineGamesClient::EnsureToken() {
  if (!token_.empty()) return true;
  const std::string path = Join(config_.dataDir, kTokenFile);
  FileRead file = FileIO::Read(path, 4096);
  if (file.ok()) {
    std::string t(file.bytes.begin(), file.bytes.end());
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    if (IsToken(t)) {
      token_ = t;
      signedIn_ = true;
      return true;
    }
    std::string error;
    const std::string aside = FileIO::KeepAside(path, &error);
    Note("Scores: the token file is not a token; kept as " + (aside.empty() ? error : aside));
  }
  if (config_.playerName.empty()) return false;
  httplib::Client cli(config_.server);
  cli.set_connection_timeout(std::chrono::milliseconds(config_.timeoutMs));
  cli.set_read_timeout(std::chrono::milliseconds(config_.timeoutMs));
  auto res = cli.Post("/v1/players", nlohmann::json{{"name", config_.playerName}}.dump(), "application/json");
  if (!res) {
    Note("Scores: the server cannot be reached to sign in (" + httplib::to_string(res.error()) + ")");
    return false;
  }
  if (res->status != 201) {
    Note("Scores: sign-in as " + config_.playerName + " refused (" + std::to_string(res->status) + ")");
    return false;
  }
  nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
  if (body.is_discarded() || !body.contains("token") || !body["token"].is_string() ||
      !IsToken(body["token"].get<std::string>())) {
    Note("Scores: the server's sign-in answer holds no token");
    return false;
  }
  token_ = body["token"].get<std::string>();
  std::string error;
  if (!FileIO::WriteAtomic(path, token_ + "\n", &error, 0600)) Note("Scores: cannot keep the token: " + error);
  signedIn_ = true;
  Note("Scores: signed in as " + config_.playerName);
  return true;
}

bool OnlineGamesClient::SendQueued() {
  if (queue_->runs().empty()) return true;
  if (!EnsureToken()) return false;
  httplib::Client cli(config_.server);
  cli.set_connection_timeout(std::chrono::milliseconds(config_.timeoutMs));
  cli.set_read_timeout(std::chrono::milliseconds(config_.timeoutMs));
  const httplib::Headers auth = {{"Authorization", "Bearer " + token_}};
  const std::vector<QueuedRun> runs = queue_->runs();  // a copy: sent ones leave the queue as it goes
  for (const QueuedRun& run : runs) {
    const std::string body = nlohmann::json{{"run_id", run.runId},
                                            {"mode", run.mode},
                                            {"claimed_score", run.claimedScore},
                                            {"replay", run.replay}}
                                 .dump();
    auto res = cli.Post("/v1/runs", auth, body, "application/json");
    if (!res) {
      Note("Scores: the server cannot be reached; " + std::to_string(queue_->runs().size()) + " run(s) wait (" +
           httplib::to_string(res.error()) + ")");
      return false;
    }
    nlohmann::json answer = nlohmann::json::parse(res->body, nullptr, false);
    if (res->status == 200) {
      const bool duplicate = answer.is_object() && answer.value("duplicate", false);
      Note("Scores: run " + run.runId + (duplicate ? " was already in, " : " accepted, ") + "score " +
           std::to_string(answer.is_object() ? answer.value("score", int64_t{0}) : 0) + ", rank " +
           std::to_string(answer.is_object() ? answer.value("rank", 0) : 0));
      queue_->Remove(run.runId);
    } else if (res->status == 422 || res->status == 413 || res->status == 400) {
      // Refused for good: sending it again would be refused again.
      const std::string reason = answer.is_object() ? answer.value("reason", answer.value("error", "")) : "";
      Note("Scores: run " + run.runId + " refused (" + std::to_string(res->status) + " " + reason + ")");
      queue_->Remove(run.runId);
    } else if (res->status == 401) {
      Note("Scores: the server no longer knows this player's token; signing in again");
      token_.clear();
      signedIn_ = false;
      FileIO::KeepAside(Join(config_.dataDir, kTokenFile));
      return false;
    } else {
      Note("Scores: the server answered " + std::to_string(res->status) + "; " +
           std::to_string(queue_->runs().size()) + " run(s) wait");
      return false;
    }
    queued_ = queue_->runs().size();
  }
  queued_ = queue_->runs().size();
  return true;
}

void OnlineGamesClient::SignIn(std::function<void(bool)> done) {
  Activate();
  Enqueue([this, done = std::move(done)] {
    const bool ok = EnsureToken();
    if (done) Post([done, ok] { done(ok); });
  });
}

void OnlineGamesClient::RunRecorded() {
  if (!pendingReport) return;
  PendingReport p = std::move(*pendingReport);
  pendingReport.reset();
  ReportScore(p.score, {}, std::move(p.done));
}

void OnlineGamesClient::ReportScore(int64_t score, std::string_view, std::function<void(bool)> done) {
  Activate();
  std::string text = recordedRun ? recordedRun() : std::string();
  InputScript script;
  std::string error;
  if (text.empty() && awaitsRecording) {
    pendingReport = PendingReport{score, std::move(done)};
    return;
  }
  if (text.empty() || !InputScript::Parse(text, script, error)) {
    Log::Write(text.empty() ? "Scores: no recorded run to send" : "Scores: the recorded run does not read: " + error);
    if (done) Post([done] { done(false); });
    return;
  }
  // One run, one id: a second report of the same recording (two callers at the run's end) sends nothing.
  const size_t key = std::hash<std::string>{}(text);
  if (key == lastReported_) {
    if (done) Post([done] { done(false); });
    return;
  }
  lastReported_ = key;
  QueuedRun run{NewRunId(), script.mode == 0 ? "classic" : "hardcore", score, std::move(text)};
  Enqueue([this, run = std::move(run), done = std::move(done)]() mutable {
    const std::string id = run.runId;
    queue_->Push(std::move(run));  // first to the folder: a crash or a lost answer keeps it
    queued_ = queue_->runs().size();
    SendQueued();
    bool sent = true;
    for (const QueuedRun& r : queue_->runs()) sent = sent && r.runId != id;
    if (done) Post([done, sent] { done(sent); });
  });
}

void OnlineGamesClient::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
  Activate();
  Enqueue([this, id = std::string(achievementId), progress, done = std::move(done)] {
    bool ok = false;
    if (EnsureToken()) {
      httplib::Client cli(config_.server);
      cli.set_connection_timeout(std::chrono::milliseconds(config_.timeoutMs));
      cli.set_read_timeout(std::chrono::milliseconds(config_.timeoutMs));
      auto res = cli.Post("/v1/achievements", {{"Authorization", "Bearer " + token_}},
                          nlohmann::json{{"id", id}, {"progress", progress}}.dump(), "application/json");
      ok = res && res->status == 200;
      if (!ok) Note("Scores: achievement " + id + " not reported (" + (res ? std::to_string(res->status) : httplib::to_string(res.error())) + ")");
    }
    if (done) Post([done, ok] { done(ok); });
  });
}

void OnlineGamesClient::ShowLeaderboards() {
  Activate();
  Enqueue([this] {
    httplib::Client cli(config_.server);
    cli.set_connection_timeout(std::chrono::milliseconds(config_.timeoutMs));
    cli.set_read_timeout(std::chrono::milliseconds(config_.timeoutMs));
    for (const char* mode : {"classic", "hardcore"}) {
      auto res = cli.Get(std::string("/v1/leaderboards/") + mode + "?limit=10");
      nlohmann::json body = res && res->status == 200 ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
      if (!body.is_object() || !body.contains("entries") || !body["entries"].is_array()) {
        Note(std::string("Scores: the ") + mode + " leaderboard cannot be read");
        continue;
      }
      std::vector<LeaderboardRow> rows;
      for (const auto& e : body["entries"])
        if (e.is_object())
          rows.push_back({e.value("rank", 0), e.value("name", ""), e.value("score", int64_t{0}), e.value("date", "")});
      Post([this, m = std::string(mode), rows = std::move(rows)] {
        if (onLeaderboard) {
          onLeaderboard(m, rows);
          return;
        }
        Log::Write("Leaderboard " + m + ": " + std::to_string(rows.size()) + " entries");
        for (const LeaderboardRow& r : rows)
          Log::Write("  " + std::to_string(r.rank) + ". " + r.name + " " + std::to_string(r.score) + " " + r.date);
      });
    }
  });
}

void OnlineGamesClient::ShowAchievements() {
  Activate();
  Enqueue([this] {
    httplib::Client cli(config_.server);
    cli.set_connection_timeout(std::chrono::milliseconds(config_.timeoutMs));
    cli.set_read_timeout(std::chrono::milliseconds(config_.timeoutMs));
    auto res = cli.Get("/v1/players/" + PathPart(config_.playerName) + "/achievements");
    nlohmann::json body = res && res->status == 200 ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    if (!body.is_object() || !body.contains("achievements") || !body["achievements"].is_array()) {
      Note("Scores: the achievements cannot be read");
      return;
    }
    std::vector<std::pair<std::string, double>> list;
    for (const auto& a : body["achievements"])
      if (a.is_object()) list.emplace_back(a.value("id", ""), a.value("progress", 0.0));
    Post([this, list = std::move(list)] {
      if (onAchievements) {
        onAchievements(list);
        return;
      }
      for (const auto& [id, p] : list) Log::Write("Achievement " + id + ": " + std::to_string(p) + "%");
    });
  });
}

}  // namespace hm
