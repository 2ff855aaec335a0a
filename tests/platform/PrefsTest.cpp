#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

std::string ReadText(const std::string& path) {
  auto bytes = FileIO::ReadAll(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Prefs, ValuesSurviveAReopenExactlyAndMissingKeysReadZero) {
  test::TempDir dir;
  const std::string path = dir.File("nested/prefs.txt");
  {
    Prefs p(path);
    EXPECT_FALSE(p.HasKey("best1"));
    EXPECT_EQ(p.GetInt("best1"), 0);
    p.SetInt("best1", 12);
    p.SetInt("coins", -3);
    p.SetFloat("mode", 1.0f);
    p.SetFloat("odd", 0.1f);
  }
  Prefs p(path);
  EXPECT_EQ(p.GetInt("best1"), 12);
  EXPECT_EQ(p.GetInt("coins"), -3);
  EXPECT_EQ(p.GetFloat("mode"), 1.0f);
  EXPECT_EQ(p.GetFloat("odd"), 0.1f);
  EXPECT_EQ(p.GetInt("mode"), 0) << "a float key read as an int";
  EXPECT_FALSE(p.HasKey("missing"));
}

TEST(Prefs, DamagedFilesGiveAnEmptyStoreAndALogLine) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  {
    Prefs p(path);
    p.SetInt("best1", 40);
    p.SetInt("best2", 7);
  }
  const std::string good = ReadText(path);
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  flipped[flipped.find("40")] = '9';
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut before the last newline", good.substr(0, good.size() - 1)},
      {"a value changed", flipped},
      {"empty", ""},
      {"binary junk", std::string("\x00\xff\x13garbage\n", 12)},
      {"another program's file", "best1=40\n"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(FileIO::WriteAtomic(path, c.content));
    Log::Clear();
    Prefs p(path);
    EXPECT_FALSE(p.HasKey("best1")) << c.what;
    EXPECT_FALSE(p.HasKey("best2")) << c.what;
    EXPECT_EQ(Log::Lines().size(), 1u) << c.what;
    p.SetInt("best1", 1);  // a damaged store is replaced on the next write
    EXPECT_EQ(Prefs(path).GetInt("best1"), 1) << c.what;
  }
}

TEST(Prefs, EveryWriteReplacesTheFileWhole) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  Prefs p(path);
  for (int i = 0; i < 20; ++i) {
    p.SetInt("best1", i);
    ASSERT_EQ(Prefs(path).GetInt("best1"), i);
  }
  EXPECT_FALSE(std::ifstream(path + ".tmp").good()) << "no temporary file left behind";
}

TEST(Prefs, KeysThatWouldBreakTheFileAreRefused) {
  test::TempDir dir;
  Prefs p(dir.File("prefs.txt"));
  Log::Clear();
  p.SetInt("two words", 1);
  p.SetInt("line\nbreak", 1);
  p.SetInt("", 1);
  EXPECT_FALSE(p.HasKey("two words"));
  EXPECT_EQ(Log::Lines().size(), 3u);
}

TEST(FileIO, AFailedWriteLeavesTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.File("shop.dat");
  ASSERT_TRUE(FileIO::WriteAtomic(path, std::string_view("old")));
  std::string error;
  // The temporary file cannot be created where a folder of that name stands.
  ASSERT_TRUE(FileIO::MakeDirs(path + ".tmp"));
  EXPECT_FALSE(FileIO::WriteAtomic(path, std::string_view("new"), &error));
  EXPECT_NE(error.find("shop.dat"), std::string::npos);
  EXPECT_EQ(ReadText(path), "old");
}

TEST(DataDir, FlagThenEnvironmentThenXdgThenHome) {
  struct Case {
    const char* flag;
    const char* own;
    const char* xdg;
    const char* home;
    const char* want;
  } cases[] = {
      {"/flag", "/own", "/xdg", "/home/u", "/flag"},
      {"", "/own", "/xdg", "/home/u", "/own"},
      {"", "", "/xdg", "/home/u", "/xdg/hollowmere"},
      {"", nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/hollowmere"},
      {"", nullptr, nullptr, nullptr, "hollowmere-data"},
  };
  for (const Case& c : cases) {
    static const Case* current;
    current = &c;
    auto env = +[](const char* name) -> const char* {
      std::string n = name;
      if (n == "HOLLOWMERE_DATA_DIR") return current->own;
      if (n == "XDG_DATA_HOME") return current->xdg;
      if (n == "HOME") return current->home;
      return nullptr;
    };
    EXPECT_EQ(DataDir::Resolve(c.flag, env), c.want);
  }
}

}  // namespace
}  // namespace hm
