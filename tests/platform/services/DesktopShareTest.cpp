// The desktop's share sheet: which folder it saves into, the dated names of what it saves, and the
// focus return it sends since nothing of it stays in front of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"
#include "platform/FileIO.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/DesktopShare.h"
#include "platform/services/ServiceCalls.h"

namespace hm {
namespace {

// Checks DesktopShare with a made-up environment and temporary home folders. Both tests pass it
// FakeEnv, which looks names up in the shared map g_env, so a test fills the map before the call
// that should see it. The first test runs PicturesDir over a table of environments and user-dirs
// files. The second calls Share and follows the saved file, the logged link and the focus return,
// which reaches the scene only at the next Tick.
std::map<std::string, std::string> g_env;
// An unset name gives nullptr, as getenv does. The pointer belongs to the map's string, so it is
// good only until g_env changes.
const char* FakeEnv(const char* name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(DesktopShare, ThePicturesFolderComesFromTheEnvironmentTheUserDirsFileOrTheHome) {
  test::TempDir home;
  const std::string config = home.path() + "/.config";
  std::filesystem::create_directories(config);
  const std::string other = home.path() + "/cfg";
  std::filesystem::create_directories(other);
  FileIO::WriteAtomic(other + "/user-dirs.dirs", "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"/srv/photos\"\n");
  struct Case {
    std::map<std::string, std::string> env;
    std::string userDirs;  // the default user-dirs file's text ("" none)
    std::string want;
  };
  const std::string h = home.path();
  // The variable wins over the file (row two gives /mnt/pics, not Bilder), and the file wins over
  // the Pictures default. XDG_CONFIG_HOME moves the lookup to another file: that row gives
  // /srv/photos although the default file names Bilder.
  const Case cases[] = {
      {{{"HOME", h}}, "", h + "/Pictures"},
      {{{"HOME", h}, {"XDG_PICTURES_DIR", "/mnt/pics"}}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/mnt/pics"},
      {{{"HOME", h}}, "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/Bilder"},
      {{{"HOME", h}}, "XDG_PICTURES_DIR=\"/data/images\"\n", "/data/images"},
      {{{"HOME", h}, {"XDG_CONFIG_HOME", other}}, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/photos"},
      {{{"HOME", h}, {"XDG_PICTURES_DIR", "relative"}}, "", h + "/Pictures"},   // only an absolute path
      {{{"HOME", h}}, "XDG_PICTURES_DIR=unquoted\n", h + "/Pictures"},          // not the file's form
      {{}, "", ""},                                                              // no home at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userDirs + " " + std::to_string(c.env.size()));
    // Without this a row with no file would read the one left by the row before: the "relative"
    // row would get Bilder instead of Pictures.
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (!c.userDirs.empty()) FileIO::WriteAtomic(config + "/user-dirs.dirs", c.userDirs);
    g_env = c.env;
    EXPECT_EQ(DesktopShare::PicturesDir(&FakeEnv), c.want);
  }
}

TEST(DesktopShare, ASharedPictureIsSavedUnderADatedNameOpenedByPathAndTheFocusComesBack) {
  test::TempDir home;
  g_env = {{"HOME", home.path()}};
  Scene scene;
  struct FocusSeen : Behaviour<FocusSeen> {
    int returns = 0;
    // Adds 1 for a gain and 0 for a loss, so only returns are counted.
    void OnApplicationFocus(bool focused) override { returns += focused; }
  };
  FocusSeen& seen = scene.CreateObject("Seen").AddComponent<FocusSeen>();
  scene.Load();
  ServiceCalls::Clear();
  Log::Clear();
  // Stops the test before Share could hand the picture to the desktop's real opener.
  ASSERT_FALSE(LinkOpener::usingSystemOpener());
  DesktopShare share(&FakeEnv, [] { return int64_t{1766579445}; });  // 2025-12-24 12:30:45 UTC
  const std::vector<unsigned char> png = {1, 2, 3};
  share.Share(png, "#Hollowmere");
  const std::string first = home.path() + "/Pictures/hollowmere-20251224-123045.png";
  EXPECT_EQ(share.lastSaved(), first) << "the folder made when missing";
  EXPECT_EQ(test::ReadAll(first), png);
  EXPECT_TRUE(Log::Contains("Open link: " + first));
  EXPECT_EQ(seen.returns, 0) << "on the main thread, between frames";
  scene.Tick(1.0f / 60);
  EXPECT_EQ(seen.returns, 1);

  // The clock is fixed, so the second picture gets the same dated name and needs the "-2". Its
  // focus return stays queued, as no Tick follows yet.
  share.Share(png, "#Hollowmere");
  EXPECT_EQ(share.lastSaved(), home.path() + "/Pictures/hollowmere-20251224-123045-2.png") << "never over the first";
  EXPECT_EQ(test::ReadAll(first), png);

  g_env.clear();  // no home: nothing saved, and still the game goes on
  share.Share(png, "#Hollowmere");
  EXPECT_TRUE(share.lastSaved().empty());
  EXPECT_TRUE(Log::Contains("Share: no pictures folder"));
  scene.Tick(1.0f / 60);
  // One return from the first Tick, then two from this one: the second share's and that of the
  // share that saved nothing. Queued returns are not merged.
  EXPECT_EQ(seen.returns, 3);
  ServiceCalls::Clear();
}

}  // namespace
}  // namespace hm
