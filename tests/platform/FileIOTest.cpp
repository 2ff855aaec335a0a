#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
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

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whatever is at the path is still what it was after a write: a link still links (to the file it names,
// which is replaced), a FIFO or a device takes the bytes, a folder is refused. None is swapped for a
// regular file, and no temporary file is left.
TEST(FileIOWrite, NothingButARegularFileIsReplaced) {
  test::TempDir dir;
  const std::string path = dir.File("out"), target = dir.File("target");
  struct Case {
    const char* what;
    std::function<bool()> make;  // false: cannot be made here (a device node needs the right to make one)
    bool written;
    std::function<bool()> after;
    const char* error;  // a part of the message when it fails
  };
  int fifoReader = -1;
  const std::vector<Case> cases = {
      {"a link to a file",
       [&] { return FileIO::WriteAtomic(target, "old") && ::symlink("target", path.c_str()) == 0; }, true,
       [&] { return std::filesystem::is_symlink(path) && test::ReadAll(target) == std::vector<unsigned char>{'n', 'e', 'w'}; }, ""},
      {"a link to nothing yet", [&] { return ::symlink("target", path.c_str()) == 0; }, true,
       [&] { return std::filesystem::is_symlink(path) && std::filesystem::is_regular_file(target); }, ""},
      {"a FIFO someone reads",
       [&] {
         // The reader's end, open before the write (a few bytes fit in the pipe without a wait).
         return ::mkfifo(path.c_str(), 0600) == 0 && (fifoReader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK)) >= 0;
       },
       true, [&] { return std::filesystem::is_fifo(path); }, ""},
      {"a FIFO nobody reads", [&] { return ::mkfifo(path.c_str(), 0600) == 0; }, false,
       [&] { return std::filesystem::is_fifo(path); }, "a FIFO nobody reads"},
      {"a full device", [&] { return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; }, false,
       [&] { return std::filesystem::is_character_file(path); }, "No space left on device"},
      {"a folder", [&] { return std::filesystem::create_directory(path); }, false,
       [&] { return std::filesystem::is_directory(path); }, "a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    std::filesystem::remove_all(target);
    if (!c.make()) continue;
    std::string error;
    EXPECT_EQ(FileIO::WriteAtomic(path, "new", &error), c.written) << error;
    if (!c.written) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_TRUE(c.after()) << "replaced";
    for (const std::string& n : Names(dir.path())) EXPECT_TRUE(n == "out" || n == "target") << n << " was left";
    if (fifoReader >= 0) {
      char got[8] = {};
      EXPECT_EQ(::read(fifoReader, got, sizeof got), 3);
      EXPECT_STREQ(got, "new");
      ::close(fifoReader);
      fifoReader = -1;
    }
  }
}

// A save keeps the permissions of the file it replaces; a new file gets what the umask leaves, as any
// program's would; a credential never gets more than its owner's.
TEST(FileIOWrite, AReplacedFileKeepsItsModeAndANewOneFollowsTheUmask) {
  test::TempDir dir;
  const std::string path = dir.File("saved");
  struct Case {
    int oldMode;  // -1: no file yet
    mode_t umask;
    unsigned asked;
    int want;
  } cases[] = {
      {-1, 022, 0666, 0644}, {-1, 077, 0666, 0600}, {-1, 002, 0666, 0664},
      {0600, 022, 0666, 0600}, {0640, 077, 0666, 0640}, {0664, 022, 0666, 0664},
      {-1, 022, 0600, 0600}, {0644, 022, 0600, 0600},  // a token
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("old " + std::to_string(c.oldMode) + " umask " + std::to_string(c.umask));
    std::filesystem::remove(path);
    if (c.oldMode >= 0) {
      ASSERT_TRUE(FileIO::WriteAtomic(path, "old"));
      ::chmod(path.c_str(), static_cast<mode_t>(c.oldMode));
    }
    const mode_t saved = ::umask(c.umask);
    const bool ok = FileIO::WriteAtomic(path, "new", nullptr, c.asked);
    ::umask(saved);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(static_cast<int>(st.st_mode & 0777), c.want);
  }
}

// A save cut short by a kill leaves its temporary file; the next start that holds the folder removes
// those, and only those.
TEST(FileIOWrite, TheTemporaryFilesOfAKilledSaveAreRemovedAndNothingElse) {
  test::TempDir dir;
  const std::vector<std::string> ours = {"prefs.txt.aB3xY9.tmp", "shop.dat.000000.tmp", "games.txt.ZZZZZZ.tmp"};
  const std::vector<std::string> others = {"notes.tmp", "prefs.txt.aB3xY.tmp", "prefs.txt.aB3xY99.tmp",
                                           "prefs.txt.aB-xY9.tmp", "prefs.txt", "x.aB3xY9.tmpx"};
  for (const std::string& n : ours) ASSERT_TRUE(FileIO::WriteAtomic(dir.File(n), "half"));
  for (const std::string& n : others) ASSERT_TRUE(FileIO::WriteAtomic(dir.File(n), "keep"));
  ASSERT_EQ(::mkdir(dir.File("folder.abcdef.tmp").c_str(), 0755), 0);  // not a file
  EXPECT_EQ(FileIO::RemoveTemporaries(dir.path()), static_cast<int>(ours.size()));
  std::vector<std::string> want = others;
  want.push_back("folder.abcdef.tmp");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(dir.path()), want);
}

}  // namespace
}  // namespace hm
