// A scene reloaded from scratch: at the end of the frame that asks for it, every object is switched off
// and destroyed as at an unload, the systems the scene owns go with them, and the builder fills the
// scene again; the clocks and the systems the app added carry on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace hm {
namespace {

std::vector<std::string>* g_log = nullptr;

class Probe : public Behaviour<Probe> {
 public:
  std::string name;
  bool reloadOnUpdate = false;
  void Awake() override { g_log->push_back(name + ".awake"); }
  void OnDisable() override { g_log->push_back(name + ".disable"); }
  void OnDestroy() override { g_log->push_back(name + ".destroy"); }
  void Update() override {
    g_log->push_back(name + ".update");
    if (reloadOnUpdate) {
      reloadOnUpdate = false;
      Application::ReloadScene();
    }
  }
};

class CountingSystem : public SceneSystem {
 public:
  int* alive;
  explicit CountingSystem(int* a) : alive(a) { ++*alive; }
  ~CountingSystem() override { --*alive; }
};

struct SceneReload : ::testing::Test {
  std::vector<std::string> log;
  int builds = 0;
  int ownedAlive = 0;
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  void Build(Scene& s) {
    ++builds;
    Probe& a = s.CreateObject("a").AddComponent<Probe>();
    a.name = "a" + std::to_string(builds);
    GameObject& parent = s.CreateObject("parent");
    s.CreateObject("child", &parent).AddComponent<Probe>().name = "c" + std::to_string(builds);
    s.OwnSystem(std::make_unique<CountingSystem>(&ownedAlive));
  }
};

TEST_F(SceneReload, ReloadsAtTheEndOfTheFrameTearingDownEverythingAndBuildingAfresh) {
  Scene scene;
  scene.SetBuilder([this](Scene& s) { Build(s); });
  Build(scene);
  scene.Load();
  scene.Tick(Clock::kTickSeconds);
  ASSERT_EQ(ownedAlive, 1);
  scene.Find("a")->GetComponent<Probe>()->reloadOnUpdate = true;
  const double timeBefore = scene.clock().unscaledTime;
  log.clear();
  scene.Tick(Clock::kTickSeconds);
  // The frame finishes (the child still updates after the request), then the old scene goes, then the new.
  EXPECT_EQ(log, (std::vector<std::string>{"a1.update", "c1.update", "a1.disable", "c1.disable", "a1.destroy",
                                           "c1.destroy", "a2.awake", "c2.awake"}));
  EXPECT_EQ(scene.reloads(), 1);
  EXPECT_EQ(ownedAlive, 1) << "the old scene's own system went with it";
  EXPECT_EQ(scene.objects().size(), 3u);
  EXPECT_EQ(scene.Find("a")->GetComponent<Probe>()->name, "a2");
  log.clear();
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(log, (std::vector<std::string>{"a2.update", "c2.update"}));
  EXPECT_NEAR(scene.clock().unscaledTime, timeBefore + 2 * Clock::kTickSeconds, 1e-6) << "the clocks carry on";
}

TEST_F(SceneReload, WithoutABuilderTheRequestIsIgnored) {
  Scene scene;
  Build(scene);
  scene.Load();
  scene.RequestReload();
  scene.Tick(Clock::kTickSeconds);
  EXPECT_EQ(scene.reloads(), 0);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(scene.Find("a")->GetComponent<Probe>()->name, "a1");
}

TEST_F(SceneReload, OutsideAFrameItReloadsAtOnceAndManyReloadsLeaveOneScene) {
  Scene scene;
  scene.SetBuilder([this](Scene& s) { Build(s); });
  Build(scene);
  scene.Load();
  for (int i = 0; i < 5; ++i) {
    scene.RequestReload();
    scene.Tick(Clock::kTickSeconds);
  }
  EXPECT_EQ(scene.reloads(), 5);
  EXPECT_EQ(builds, 6);
  EXPECT_EQ(scene.objects().size(), 3u);
  EXPECT_EQ(ownedAlive, 1);
}

}  // namespace
}  // namespace hm
