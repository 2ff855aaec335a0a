/*
 * Checks that service results posted from a worker thread or by the default services are queued
 * and run later, by RunPending or a scene's Tick, and not inside the call that asked for them.
 */
#include "platform/services/ServiceCalls.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/Scene.h"
#include "platform/services/AdService.h"
#include "platform/services/GamesClient.h"

namespace hm {
namespace {

TEST(ServiceCalls, ResultsWaitForTheFrameLoopAndRunInOrderOnce) {
  ServiceCalls::Clear();
  std::vector<int> seen;
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) ServiceCalls::Post([&seen, i] { seen.push_back(i); });
  });
  worker.join();
  EXPECT_TRUE(seen.empty());
  // A call posted while results run waits for the next frame.
  ServiceCalls::Post([&] { ServiceCalls::Post([&] { seen.push_back(9); }); });
  // Counts the worker's three calls plus the outer lambda; the 9 it posts stays queued until the
  // Tick below.
  EXPECT_EQ(ServiceCalls::RunPending(), 4);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  Scene scene(1);
  scene.Tick(1.0f / 60);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 9}));
  EXPECT_EQ(ServiceCalls::RunPending(), 0);
}

TEST(ServiceCalls, WithNothingInstalledNoVideoIsReadyAndNothingSignsIn) {
  ServiceCalls::Clear();
  AdService::Install(nullptr);
  GamesClient::Install(nullptr);
  EXPECT_FALSE(AdService::Current().IsReady("rewardedVideo"));
  // -1 means no answer yet, which keeps a pending sign-in distinct from a refused one, stored as
  // 0.
  int ad = -1, signedIn = -1;
  AdService::Current().Show("rewardedVideo", [&](AdResult r) { ad = static_cast<int>(r); });
  GamesClient::Current().SignIn([&](bool ok) { signedIn = ok; });
  EXPECT_EQ(ad, -1) << "a result never arrives inside the call";
  ServiceCalls::RunPending();
  EXPECT_EQ(ad, static_cast<int>(AdResult::Failed));
  EXPECT_EQ(signedIn, 0);
  EXPECT_FALSE(GamesClient::Current().IsSignedIn());
}

}  // namespace
}  // namespace hm
