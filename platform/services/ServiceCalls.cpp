/*
 * Keeps the queue of service answers and the pointers to the current ad, games and share
 * providers. Post appends a call under the lock, and RunPending takes the whole batch and runs it
 * with the lock released. The fallback providers answer through the same queue, so a caller gets
 * its answer in a later RunPending whether or not a real service is installed.
 */
#include "platform/services/ServiceCalls.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/AdService.h"
#include "platform/services/GamesClient.h"
#include "platform/services/ShareSheet.h"
#include "platform/Log.h"

namespace hm {

namespace {

std::mutex g_mutex;
// Guarded by g_mutex; g_running is not, as RunPending alone uses it.
std::vector<std::function<void()>> g_pending;
std::vector<std::function<void()>> g_running;  // kept to reuse its storage

// The providers in place until an app installs real ones: nothing is ready, nothing signs in.
class NoAds final : public AdService {
 public:
  bool IsReady(std::string_view) override { return false; }
  void Show(std::string_view, std::function<void(AdResult)> done) override {
    if (done) ServiceCalls::Post([done = std::move(done)] { done(AdResult::Failed); });
  }
};

class NoGames final : public GamesClient {
 public:
  void Activate() override {}
  bool IsSignedIn() const override { return false; }
  void SignIn(std::function<void(bool)> done) override { Refuse(std::move(done)); }
  void ReportScore(int64_t, std::string_view, std::function<void(bool)> done) override { Refuse(std::move(done)); }
  void ReportProgress(std::string_view, double, std::function<void(bool)> done) override { Refuse(std::move(done)); }
  void ShowLeaderboards() override {}
  void ShowAchievements() override {}

 private:
  // A null done is dropped here, because calling an empty std::function in RunPending would throw.
  static void Refuse(std::function<void(bool)> done) {
    if (done) ServiceCalls::Post([done = std::move(done)] { done(false); });
  }
};

class LogShare final : public ShareSheet {
 public:
  void Share(const std::vector<unsigned char>& png, std::string_view message) override {
    Log::Write("Share: " + std::to_string(png.size()) + " bytes, \"" + std::string(message) + "\"");
  }
};

NoAds g_noAds;
NoGames g_noGames;
LogShare g_logShare;
AdService* g_ads = &g_noAds;
GamesClient* g_games = &g_noGames;
ShareSheet* g_share = &g_logShare;

}  // namespace

void ServiceCalls::Post(std::function<void()> call) {
  std::lock_guard lock(g_mutex);
  g_pending.push_back(std::move(call));
}

int ServiceCalls::RunPending() {
  {
    std::lock_guard lock(g_mutex);
    if (g_pending.empty()) return 0;
    // Swapping lets a running call Post again without deadlock: its call lands in the other
    // vector, which also keeps the loop below from growing what it walks.
    g_running.swap(g_pending);
  }
  const int n = static_cast<int>(g_running.size());
  for (auto& call : g_running) call();
  g_running.clear();
  return n;
}

// Calls that RunPending has already taken still run; only those in g_pending are dropped.
void ServiceCalls::Clear() {
  std::lock_guard lock(g_mutex);
  g_pending.clear();
}

AdService& AdService::Current() { return *g_ads; }
// The pointer is borrowed, not owned: a service must stay alive until another is installed, or
// null, which brings the fallback back.
void AdService::Install(AdService* service) { g_ads = service ? service : &g_noAds; }
GamesClient& GamesClient::Current() { return *g_games; }
void GamesClient::Install(GamesClient* client) { g_games = client ? client : &g_noGames; }
ShareSheet& ShareSheet::Current() { return *g_share; }
void ShareSheet::Install(ShareSheet* sheet) { g_share = sheet ? sheet : &g_logShare; }

}  // namespace hm
