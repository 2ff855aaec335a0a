#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FileIO.h"

namespace hm {
namespace {

std::vector<std::string> g_changed;
void Record(const std::string& path) { g_changed.push_back(path); }

// The web build copies the data folder out of memory only for the files it is told about: a change that
// goes untold is lost with the tab, one told that did not happen costs a copy for nothing.
TEST(FileIOChangeObserver, ToldOfEveryChangeAndOfNothingThatFailed) {
  test::TempDir dir;
  g_changed.clear();
  FileIO::SetChangeObserver(&Record);
  const std::string path = dir.File("prefs.txt");
  ASSERT_TRUE(FileIO::WriteAtomic(path, "best1 i 3\n"));
  ASSERT_TRUE(FileIO::WriteAtomic(path, "best1 i 4\n"));
  EXPECT_FALSE(FileIO::WriteAtomic(dir.File("no-such-folder/prefs.txt"), "x"));
  std::string aside = FileIO::KeepAside(path);
  ASSERT_FALSE(aside.empty());
  FileIO::SetChangeObserver(nullptr);
  ASSERT_TRUE(FileIO::WriteAtomic(path, "after"));
  EXPECT_EQ(g_changed, (std::vector<std::string>{path, path, aside}));
}

}  // namespace
}  // namespace hm
