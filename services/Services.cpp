/*
 * Passes sign-in, scores and achievements to the platform's games client and opens the store page
 * for rating. Start publishes the instance, activates the client and then signs in. A successful
 * answer, or a player already signed in, leads to the menu's DrawShareCats.
 */
#include "services/Services.h"

#include "flow/MenuPanel.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/services/GamesClient.h"

namespace hm {

Services* Services::instance = nullptr;

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
}  // namespace

void Services::Start() {
  instance = this;
  ActivateGameServices();
  SignIn();
}

void Services::OnDestroy() {
  // A successor may have published itself before this one is destroyed; the comparison keeps its
  // pointer.
  if (instance == this) instance = nullptr;
}

void Services::ActivateGameServices() { GamesClient::Current().Activate(); }

void Services::SignIn() {
  GamesClient& client = GamesClient::Current();
  if (client.IsSignedIn()) {
    if (MenuPanel::instance) MenuPanel::instance->DrawShareCats();
    return;
  }
  // The answer comes between frames; a scene unloaded meanwhile drops it with the other service calls.
  client.SignIn([](bool ok) {
    // The callback captures nothing and looks the instance up when the answer comes, so a
    // destroyed Services is not called.
    if (instance) instance->OnConnectionResponce(ok);
  });
}

void Services::OnConnectionResponce(bool authenticated) {
  if (!authenticated) {
    Log::Write("Loggin Error");
    return;
  }
  Log::Write("Loggin");
  if (MenuPanel::instance) MenuPanel::instance->DrawShareCats();
}

void Services::ShowLeaderboard() {
  GamesClient& client = GamesClient::Current();
  if (client.IsSignedIn()) client.ShowLeaderboards();
  else SignIn();  // the player presses again once signed in
}

void Services::ReportScore(int64_t score, const std::string& ID) {
  // The result is only logged: a failed report is not tried again here.
  GamesClient::Current().ReportScore(score, ID, [](bool ok) { Log::Write(std::string("Reported ") + TrueFalse(ok)); });
}

void Services::UnlockAchivement(const std::string& achivementID) {
  GamesClient::Current().ReportProgress(achivementID, 100.0,
                                        [](bool ok) { Log::Write(std::string("Unlocked ") + TrueFalse(ok)); });
}

void Services::ShowAchivements() { GamesClient::Current().ShowAchievements(); }

void Services::RateApp() { Application::OpenURL(StoreAppLink(packageId)); }

}  // namespace hm
