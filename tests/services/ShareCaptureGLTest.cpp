// The record's capture as the GL backend takes it: the file is the frame drawn when the run ended, the
// run alone, and the share offer is drawn from the next frame on.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "OffscreenGL.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "scene/GameScene.h"
#include "scene/MenuScene.h"
#include "services/ShareManager.h"

namespace hm {
namespace {

constexpr int kW = 180, kH = 320;

float Distance(const uint8_t* p, Rgba c) {
  return std::fabs(p[0] / 255.0f - c.r) + std::fabs(p[1] / 255.0f - c.g) + std::fabs(p[2] / 255.0f - c.b);
}

TEST(ShareCaptureGL, TheRecordIsTheFrameOfTheRunsEndWithoutTheOfferOverIt) {
  GLWindow window;
  GLRenderer renderer;
  std::string error;
  ASSERT_TRUE(test::OpenOffscreen(window, renderer, kW, kH, error)) << error;
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  Screen::SetSize(w, h);
  test::TempDir data;
  struct Restore {
    std::string path = DataDir::Path();
    ~Restore() { DataDir::Set(path); }
  } restore;
  DataDir::Set(data.path());
  Prefs::Install(nullptr);
  ModHud::forcedMode = 1;

  std::vector<uint8_t> drawn, next;
  int dw = 0, dh = 0;
  {
    Scene scene(1);
    GameSceneHandles hs = BuildGameScene(scene);
    scene.AddSystem(&renderer);
    scene.Load();
    for (int f = 0; f < 150; ++f) scene.Tick(1.0f / 60);
    for (int i = 0; i < 31; ++i) hs.gameManager->IncreaseScore();
    hs.gameManager->GameOver(false);
    ASSERT_TRUE(ShareManager::instance->dialogueOpen());
    scene.Tick(1.0f / 60);
    renderer.ReadPixels(drawn, dw, dh);
    scene.Tick(1.0f / 60);
    renderer.ReadPixels(next, dw, dh);
    scene.RemoveSystem(&renderer);
  }
  ModHud::forcedMode.reset();

  const std::vector<unsigned char> file = test::ReadAll(ShareManager::RecordPath()).value_or(std::vector<unsigned char>{});
  ASSERT_FALSE(file.empty()) << "the capture is written";
  int rw = 0, rh = 0, channels = 0;
  unsigned char* record = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &rw, &rh, &channels, 4);
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(rw, kW);
  ASSERT_EQ(rh, kH);
  // The file is the drawn frame, top row first; GL reads the bottom row first.
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      for (int c = 0; c < 3; ++c)
        differing += record[(static_cast<size_t>(y) * kW + x) * 4 + c] !=
                     drawn[(static_cast<size_t>(kH - 1 - y) * kW + x) * 4 + c];
  EXPECT_EQ(differing, 0);
  // The middle of the screen: the run in the record, the offer's card a frame later.
  const size_t middle = (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4;
  EXPECT_GT(Distance(&record[middle], MenuLayout::kCard), 0.1f) << "no offer in the picture";
  EXPECT_LT(Distance(&next[middle], MenuLayout::kCard), 0.1f) << "the offer over the run";
  stbi_image_free(record);
}

// The record goes through the writer every save uses: a full disk leaves the old picture whole and says
// so, and a link planted at the name a fixed temporary file once had leads nowhere.
TEST(ShareCaptureGL, AFailedCaptureLeavesTheOldRecordAndIsCountedAndNothingOutsideIsTouched) {
  GLWindow window;
  GLRenderer renderer;
  std::string error;
  ASSERT_TRUE(test::OpenOffscreen(window, renderer, kW, kH, error)) << error;
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  Screen::SetSize(w, h);
  test::TempDir data, outside;
  const std::string record = data.File("record"), victim = outside.File("victim");
  ASSERT_TRUE(FileIO::WriteAtomic(victim, "not a picture"));
  ASSERT_EQ(::symlink(victim.c_str(), (record + ".tmp").c_str()), 0);
  Scene scene(1);
  scene.AddSystem(&renderer);
  scene.Load();
  scene.Tick(1.0f / 60);
  Screen::CaptureScreenshot(record);
  scene.Tick(1.0f / 60);
  EXPECT_EQ(renderer.captureFailures(), 0);
  const auto good = test::ReadAll(record);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(test::ReadAll(victim), std::vector<unsigned char>(std::begin("not a picture"), std::end("not a picture") - 1));
  {
    test::FileSizeLimit full(static_cast<rlim_t>(good->size() / 2));  // as on a full disk
    Log::Clear();
    Screen::CaptureScreenshot(record);
    scene.Tick(1.0f / 60);
  }
  EXPECT_EQ(renderer.captureFailures(), 1);
  ASSERT_EQ(Log::Lines().size(), 1u);
  EXPECT_EQ(Log::Lines()[0].rfind("Screen capture failed: ", 0), 0u) << Log::Lines()[0];
  EXPECT_EQ(test::ReadAll(record), good) << "the old record is whole";
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(data.path())) ++files;
  EXPECT_EQ(files, 2u) << "the record and the planted link, no temporary file";
  scene.RemoveSystem(&renderer);
}

}  // namespace
}  // namespace hm
