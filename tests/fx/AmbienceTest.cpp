#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "fx/MusicPlayer.h"
#include "fx/SoundBank.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/audio/OpenALDevice.h"
#include "scene/GameScene.h"
#include "shop/Shop.h"

namespace hm {
namespace {

// The music on the loopback device, with the scene's own Ambience, its icons and the title's switch.
struct AmbienceWorld {
  OpenALDevice device{OpenALDevice::Want::Loopback, 11025};
  std::unique_ptr<Scene> scene;
  GameSceneHandles h;
  GameManager* gm = nullptr;
  Shop* shop = nullptr;
  GameObject* playIcon = nullptr;
  GameObject* stopIcon = nullptr;
  MusicPlayer* title = nullptr;
  ColorBlink* titleBack = nullptr;

  AmbienceWorld() { AudioDevice::Install(&device); }
  ~AmbienceWorld() {
    scene.reset();
    AudioDevice::Install(nullptr);
  }
  /// A fresh start of the app on the same preferences.
  void Start() {
    scene.reset();
    scene = std::make_unique<Scene>(1);
    gm = &scene->CreateObject("GameManager").AddComponent<GameManager>();
    shop = &scene->CreateObject("Shop").AddComponent<Shop>();  // its painting flag moves the volume
    BuildAmbience(*scene, h);
    playIcon = &scene->CreateObject("PlayIcon");
    stopIcon = &scene->CreateObject("StopIcon");
    h.ambience->playIcon = playIcon;
    h.ambience->stopIcon = stopIcon;
    GameObject& t = scene->CreateObject("Title");
    titleBack = &t.AddComponent<ColorBlink>();
    title = &t.AddComponent<MusicPlayer>();
    title->titleBack = titleBack;
    scene->AddSystem(&device);
    scene->Load();
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene->Tick(1.0f / 60);
  }
  AudioSource& music() const { return *h.ambience->source(); }
};

struct AmbienceFixture : ::testing::Test {
  void SetUp() override { Prefs::Install(nullptr); }
  void TearDown() override { Prefs::Install(nullptr); }
};

TEST_F(AmbienceFixture, TheMusicPreferenceIsStoredAndHonouredAtTheNextStart) {
  AmbienceWorld w;
  w.Start();
  EXPECT_FALSE(Prefs::Current().HasKey(PrefKeys::music));
  EXPECT_TRUE(w.music().isPlaying()) << "first start: music on";
  EXPECT_TRUE(w.stopIcon->activeSelf());
  EXPECT_FALSE(w.playIcon->activeSelf());

  w.h.ambience->SwitchMusic();
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::music), 0);
  EXPECT_FALSE(w.music().isPlaying());
  EXPECT_TRUE(w.playIcon->activeSelf());

  w.Start();  // restarted with music off: silence, the play icon
  EXPECT_FALSE(w.music().isPlaying());
  EXPECT_FALSE(w.music().started());
  EXPECT_TRUE(w.playIcon->activeSelf());
  EXPECT_FALSE(w.stopIcon->activeSelf());

  w.title->SwitchMusic();  // the title's switch does what the music button does
  EXPECT_EQ(Prefs::Current().GetInt(PrefKeys::music), 1);
  EXPECT_TRUE(w.music().isPlaying());
  EXPECT_TRUE(w.stopIcon->activeSelf());
  w.Start();
  EXPECT_TRUE(w.music().isPlaying());
}

TEST_F(AmbienceFixture, SwitchedBackOnTheMusicResumesWhereItPaused) {
  AmbienceWorld w;
  w.Start();
  w.Frames(60);
  w.h.ambience->SwitchMusic();
  const int at = w.device.SampleOffset(w.music());
  w.Frames(120);
  EXPECT_EQ(w.device.SampleOffset(w.music()), at);
  w.h.ambience->SwitchMusic();
  EXPECT_EQ(w.music().clip, &SoundBank::Get().musicA) << "the same loop, not the next";
  w.Frames(1);
  EXPECT_GT(w.device.SampleOffset(w.music()), at);
  EXPECT_LT(w.device.SampleOffset(w.music()), at + 44100 / 10);
}

TEST_F(AmbienceFixture, TheVolumeFadesToPlayAndToMenuLevels) {
  AmbienceWorld w;
  w.Start();
  const Ambience& a = *w.h.ambience;
  EXPECT_NEAR(w.music().volume, a.menuVolume, 0.01) << "starts at the menu's level";
  struct Case {
    bool menu, painting;
    float target;
  };
  for (Case c : {Case{false, false, a.volume}, Case{true, false, a.menuVolume}, Case{true, true, a.volume},
                 Case{false, false, a.volume}}) {
    w.gm->menu = c.menu;
    w.shop->isPainting = c.painting;  // a box painted over the menu plays at play volume
    w.Frames(60 * 20);
    EXPECT_NEAR(w.music().volume, c.target, 0.002) << "menu " << c.menu << " painting " << c.painting;
  }
  w.shop->isPainting = false;
  // The volume moves while the music is off, so it comes back at the level of the moment.
  w.h.ambience->SwitchMusic();
  w.gm->menu = true;
  w.Frames(60 * 20);
  EXPECT_NEAR(w.music().volume, a.menuVolume, 0.002);
}

TEST_F(AmbienceFixture, TheLoopsChainFirstTwiceThenInTurn) {
  AmbienceWorld w;
  w.Start();
  const SoundBank& bank = SoundBank::Get();
  // Every start of a clip from the first frame on (the first frame's chain replaces the start-up play).
  std::vector<const AudioClip*> heard{w.music().clip};
  int plays = w.music().playCount();
  std::vector<float> mix;
  w.device.Record(&mix);
  const int frames = static_cast<int>((2 * bank.musicA.length + bank.musicB.length + 1) * 60);
  for (int i = 0; i < frames; ++i) {
    w.Frames(1);
    if (w.music().playCount() != plays) heard.push_back(w.music().clip);
    plays = w.music().playCount();
    EXPECT_TRUE(w.music().isPlaying()) << "no gap between the loops, frame " << i;
  }
  w.device.Record(nullptr);
  // No silence where a loop hands over to the next: every 6 ms of the mix holds some sound.
  const size_t window = 64 * 2;
  for (size_t i = 0; i + window <= mix.size(); i += window) {
    double e = 0;
    for (size_t k = i; k < i + window; ++k) e += static_cast<double>(mix[k]) * mix[k];
    ASSERT_GT(std::sqrt(e / window), 1e-4) << "at " << static_cast<double>(i / 2) / w.device.sampleRate() << " s";
  }
  ASSERT_GE(heard.size(), 4u);
  EXPECT_EQ(heard[0], &bank.musicA);
  EXPECT_EQ(heard[1], &bank.musicA);
  EXPECT_EQ(heard[2], &bank.musicB);
  EXPECT_EQ(heard[3], &bank.musicA);
}

TEST_F(AmbienceFixture, TheMusicSwitchNeverMutesEffects) {
  AmbienceWorld w;
  w.Start();
  AudioSource& fx = w.scene->CreateObject("fx").AddComponent<AudioSource>();
  w.h.ambience->SwitchMusic();
  fx.clip = &SoundBank::Get().meow;
  fx.Play();
  w.Frames(1);
  EXPECT_TRUE(fx.isPlaying());
  EXPECT_FLOAT_EQ(fx.volume, 1);
}

}  // namespace
}  // namespace hm
