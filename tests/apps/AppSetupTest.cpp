/*
 * Checks how the data folder is picked: first the choice alone, as a table run against a fake
 * environment, then a real scratch AppData whose folder must be in use while it lives and gone
 * afterwards. The second test changes the environment and DataDir, which the whole process shares,
 * so it reads their earlier values first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport.h"
#include "apps/AppSetup.h"
#include "platform/DataDir.h"

namespace hm {
namespace {

TEST(AppData, ANamedFolderWinsElseScratchRunsGetATemporaryOne) {
  struct Case {
    const char* flag;
    const char* own;  // HOLLOWMERE_DATA_DIR
    AppData::Use use;
    const char* want;  // "" = a fresh temporary folder
  } cases[] = {
      {"/flag", "/own", AppData::Use::Scratch, "/flag"},
      {"", "/own", AppData::Use::Scratch, "/own"},
      {"", nullptr, AppData::Use::Scratch, ""},
      {"", "", AppData::Use::Scratch, ""},
      {"/flag", "/own", AppData::Use::Player, "/flag"},
      {"", "/own", AppData::Use::Player, "/own"},
      {"", nullptr, AppData::Use::Player, "/home/u/.local/share/hollowmere"},
  };
  for (const Case& c : cases) {
    // The lambda becomes a plain function pointer and so cannot capture; it reaches the row
    // through this static instead.
    static const Case* current;
    current = &c;
    auto env = +[](const char* name) -> const char* {
      if (std::string(name) == "HOLLOWMERE_DATA_DIR") return current->own;
      if (std::string(name) == "HOME") return "/home/u";
      return nullptr;
    };
    EXPECT_EQ(AppData::ChooseFolder(c.flag, c.use, env), c.want) << c.flag << " " << (c.own ? c.own : "-");
  }
}

TEST(AppData, AScratchFolderIsFreshAndGoesWithTheRun) {
  test::TempDir tmp;
  const char* savedOwn = std::getenv("HOLLOWMERE_DATA_DIR");
  // Copied, because the pointer from getenv may not survive the unsetenv and setenv calls below.
  const std::string own = savedOwn ? savedOwn : "";
  const char* savedTmp = std::getenv("TMPDIR");
  const std::string tmpdir = savedTmp ? savedTmp : "";
  ::unsetenv("HOLLOWMERE_DATA_DIR");
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const std::string before = DataDir::Path();
  std::string root;
  {
    AppData data("", AppData::Use::Scratch);
    root = data.scratchRoot();
    ASSERT_FALSE(root.empty());
    // A search from position 0 can only match at the start, so a result of 0 means the path has
    // this prefix.
    EXPECT_EQ(root.rfind(tmp.path() + "/hollowmere-", 0), 0u) << root;
    EXPECT_EQ(DataDir::Path().rfind(root + "/", 0), 0u) << DataDir::Path();
    EXPECT_FALSE(Prefs::Current().HasKey("best1"));
    Prefs::Current().SetInt("best1", 12);
    // No save is requested after SetInt, so the file must already be there.
    EXPECT_TRUE(std::filesystem::exists(DataDir::Path() + "/" + Prefs::kFileName));
  }
  EXPECT_FALSE(std::filesystem::exists(root)) << "the temporary folder is removed";
  if (!own.empty()) ::setenv("HOLLOWMERE_DATA_DIR", own.c_str(), 1);
  if (tmpdir.empty()) ::unsetenv("TMPDIR");
  else ::setenv("TMPDIR", tmpdir.c_str(), 1);
  DataDir::Set(before);
}

}  // namespace
}  // namespace hm
