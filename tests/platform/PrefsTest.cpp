/*
 * Checks a key-value store kept in a text file, the file functions beneath it and the choice of
 * the data folder. Most tests follow one path: make a temporary folder, open a store or write a
 * file there, damage or block something, then look at what is on disk and in the log. The log is
 * shared by the whole process, so tests that count its lines clear it just before the step they
 * measure. Stores claim their folder while they live, so the inner scopes that end a store before
 * the next one opens are part of the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

namespace hm {
namespace {

std::string ReadText(const std::string& path) {
  // A file that cannot be read gives an empty string here, the same as an empty file. Callers that
  // must tell the two apart assert on the result first.
  auto bytes = test::ReadAll(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(Prefs, ValuesSurviveAReopenExactlyAndMissingKeysReadZero) {
  test::TempDir dir;
  // The "nested" folder does not exist yet, so the store has to create it before its first save.
  const std::string path = dir.File("nested/prefs.txt");
  {
    // This store must be gone before the second one opens. While it lives it holds the claim on
    // the folder, and the values could not be shown to come from a fresh, writable open.
    Prefs p(path);
    EXPECT_FALSE(p.HasKey("best1"));
    EXPECT_EQ(p.GetInt("best1"), 0);
    p.SetInt("best1", 12);
    p.SetInt("coins", -3);
    p.SetFloat("mode", 1.0f);
    // 0.1 has no exact binary form, so the text must carry enough digits to give back the very
    // same float. The check below is for equality, not nearness.
    p.SetFloat("odd", 0.1f);
  }
  Prefs p(path);
  EXPECT_EQ(p.GetInt("best1"), 12);
  EXPECT_EQ(p.GetInt("coins"), -3);
  EXPECT_EQ(p.GetFloat("mode"), 1.0f);
  EXPECT_EQ(p.GetFloat("odd"), 0.1f);
  // The stored 1.0 is not converted: an int read of a float key gives 0, as a missing key does.
  EXPECT_EQ(p.GetInt("mode"), 0) << "a float key read as an int";
  EXPECT_FALSE(p.HasKey("missing"));
}

// Files beside the store's own in its folder, by name.
std::vector<std::string> Others(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    // Leaving out the store's file and the lock file leaves just what a test wants to count: files
    // kept aside and temporary files left behind.
    if (name != Prefs::kFileName && name != FolderLock::kFileName) out.push_back(name);
  }
  // Directory iteration has no defined order.
  std::sort(out.begin(), out.end());
  return out;
}

// A damaged file is not replaced unseen: it is kept aside under a new name, byte for byte, and the
// store starts from defaults and saves a fresh file.
TEST(Prefs, DamagedFilesAreKeptAsideAndTheStoreStartsEmpty) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  {
    Prefs p(path);
    p.SetInt("best1", 40);
    p.SetInt("best2", 7);
  }
  // The damaged variants are cut from a real saved file, so each differs from a valid one by a
  // single kind of damage.
  const std::string good = ReadText(path);
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  // Turns the first "40" into "90". The length and the form of the text stay the same, so the
  // damage can be noticed only by checking the content itself.
  flipped[flipped.find("40")] = '9';
  std::string spaced = good;
  // The + 5 steps over the five letters of "best1", which puts the space directly behind the key.
  spaced.insert(spaced.find("best1") + 5, " ");
  // The binary case passes its length because its first byte is NUL, which would otherwise end the
  // string at once. The 12 bytes include the literal's closing NUL. The oversized case starts with
  // a valid store and goes past the limit by exactly that store's length.
  const struct {
    const char* what;
    std::string content;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut before the last newline", good.substr(0, good.size() - 1)},
      {"a value changed", flipped},
      {"a stray space in a line", spaced},
      {"empty", ""},
      {"binary junk", std::string("\x00\xff\x13garbage\n", 12)},
      {"another program's file", "best1=40\n"},
      {"larger than any store", good + std::string(Prefs::kMaxFileBytes, '#')},
  };
  for (const auto& c : cases) {
    // Removes the file the previous case kept aside, so the count of one below belongs to this
    // case. Others() returns a finished list, so nothing is deleted while the folder is being
    // walked.
    for (const std::string& name : Others(dir.path())) std::filesystem::remove(dir.File(name));
    ASSERT_TRUE(FileIO::WriteAtomic(path, c.content));
    Log::Clear();
    {
      Prefs p(path);
      EXPECT_FALSE(p.HasKey("best1")) << c.what;
      EXPECT_FALSE(p.HasKey("best2")) << c.what;
      ASSERT_EQ(Log::Lines().size(), 1u) << c.what;
      const auto aside = Others(dir.path());
      ASSERT_EQ(aside.size(), 1u) << c.what;
      // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
      // rest of the name is left open.
      EXPECT_EQ(aside[0].rfind("prefs.txt.bad-", 0), 0u) << aside[0];
      // The log line must name the kept file, or a user could not find the old data again.
      EXPECT_NE(Log::Lines()[0].find(aside[0]), std::string::npos) << Log::Lines()[0];
      EXPECT_EQ(ReadText(dir.File(aside[0])), c.content) << c.what << ": the damaged file was changed";
      EXPECT_TRUE(p.writable()) << c.what;
      p.SetInt("best1", 1);
    }
    // Opened after the scope above has ended, so the 1 comes from the disk and not from the memory
    // of the store that set it.
    EXPECT_EQ(Prefs(path).GetInt("best1"), 1) << c.what;
    EXPECT_EQ(Others(dir.path()).size(), 1u) << c.what << ": the kept file survives the save";
  }
}

// A file that exists but cannot be read may hold every key: it is never saved over, and the store keeps
// its changes in memory. (The permission case needs a user the permission applies to, not root.)
TEST(Prefs, AnUnreadableFileIsLoggedAndNeverSavedOver) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  // make puts the obstacle at the path, and intact tells afterwards whether it is still there
  // unchanged.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> intact;
  };
  std::string good;
  {
    // A separate folder keeps this helper store's file and lock out of the folder under test.
    test::TempDir elsewhere;
    Prefs p(elsewhere.File("prefs.txt"));
    p.SetInt("best1", 100000);
    // Read while the store is still open: a set value is already on disk without closing or
    // flushing.
    good = ReadText(p.path());
  }
  std::vector<Case> cases = {
      {"a folder of that name", [&] { FileIO::MakeDirs(path); }, [&] { return std::filesystem::is_directory(path); }},
      {"a FIFO", [&] { ::mkfifo(path.c_str(), 0644); }, [&] { return std::filesystem::is_fifo(path); }},
      // Reading /proc/self/mem at offset 0 fails with an I/O error, for root too.
      {"an I/O error", [&] { std::filesystem::create_symlink("/proc/self/mem", path); },
       [&] { return std::filesystem::is_symlink(path); }},
  };
  // Root can read a file whatever its mode bits say, so this case would open normally there and
  // fail the test.
  if (::geteuid() != 0)
    cases.push_back({"permission denied",
                     [&] {
                       FileIO::WriteAtomic(path, good);
                       ::chmod(path.c_str(), 0);
                     },
                     [&] {
                       ::chmod(path.c_str(), 0600);
                       // The mode has to be opened up again first, since the test itself could not
                       // read the file with mode 0.
                       return ReadText(path) == good;
                     }});
  for (const Case& c : cases) {
    // The previous obstacle may be a folder, a FIFO or a link. remove_all handles them all and
    // removes a link itself, not its target.
    std::filesystem::remove_all(path);
    c.make();
    Log::Clear();
    {
      Prefs p(path);
      EXPECT_FALSE(p.HasKey("best1")) << c.what;
      ASSERT_EQ(Log::Lines().size(), 1u) << c.what;
      EXPECT_NE(Log::Lines()[0].find(path), std::string::npos) << Log::Lines()[0];
      EXPECT_FALSE(p.writable()) << c.what;
      // Both setters are tried, since either one would replace the obstacle if it saved.
      p.SetInt("best2", 5);
      p.SetFloat("mode", 1);
      EXPECT_EQ(p.GetInt("best2"), 5) << c.what << ": changes are kept in memory";
    }
    EXPECT_TRUE(c.intact()) << c.what << " was replaced";
    EXPECT_TRUE(Others(dir.path()).empty()) << c.what << ": nothing moved aside, no temporary file left";
  }
}

TEST(Prefs, EveryWriteReplacesTheFileWhole) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  Prefs p(path);
  for (int i = 0; i < 20; ++i) {
    p.SetInt("best1", i);
    // The reader opens while p still holds the claim, so it can read but not save. Seeing i here
    // means that SetInt had finished its save before it returned.
    ASSERT_EQ(Prefs(path).GetInt("best1"), i);
  }
  EXPECT_TRUE(Others(dir.path()).empty()) << "no temporary file left behind";
}

// The first store claims the folder; a second one, in this process or another, reads the file but keeps
// its changes in memory, so it can neither erase the first one's keys nor lower its scores.
TEST(Prefs, ASecondStoreOnAClaimedFolderKeepsItsChangesInMemory) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  {
    Prefs first(path);
    first.SetInt("best1", 100000);
    // Cleared after the first store has opened, so the single line expected next comes from the
    // second.
    Log::Clear();
    Prefs second(path);
    ASSERT_EQ(Log::Lines().size(), 1u);
    EXPECT_NE(Log::Lines()[0].find("in use"), std::string::npos) << Log::Lines()[0];
    EXPECT_EQ(second.GetInt("best1"), 100000);
    EXPECT_FALSE(second.writable());
    second.SetInt("best1", 3);
    second.SetInt("coins", 9);
    pid_t child = ::fork();
    // The child reports through its exit code: 1 if its store was writable or lost its own change,
    // otherwise 0. It leaves with _exit, so it does not return into the test runner and the rest
    // of the test runs once, in the parent.
    if (child == 0) {
      Prefs other(path);
      other.SetInt("best1", 2);
      other.SetInt("music", 0);
      ::_exit(other.writable() || other.GetInt("best1") != 2 ? 1 : 0);
    }
    int status = -1;
    // Waiting here puts the child's attempts before the first store's next save. The checks at the
    // end then cover keys set both before and after the other stores tried to write.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's store could write";
    first.SetInt("best2", 7);
  }
  Prefs after(path);
  EXPECT_TRUE(after.writable()) << "the claim ends with its store";
  // Neither the 3 of the second store nor the 2 of the child reached the file.
  EXPECT_EQ(after.GetInt("best1"), 100000);
  EXPECT_EQ(after.GetInt("best2"), 7);
  EXPECT_FALSE(after.HasKey("coins"));
  EXPECT_FALSE(after.HasKey("music"));
}

TEST(Prefs, KeysThatWouldBreakTheFileAreRefused) {
  test::TempDir dir;
  Prefs p(dir.File("prefs.txt"));
  Log::Clear();
  p.SetInt("two words", 1);
  p.SetInt("line\nbreak", 1);
  p.SetInt("", 1);
  EXPECT_FALSE(p.HasKey("two words"));
  // One log line for each of the three refused keys.
  EXPECT_EQ(Log::Lines().size(), 3u);
}

TEST(FileIO, AFailedWriteLeavesTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.File("shop.dat");
  ASSERT_TRUE(FileIO::WriteAtomic(path, std::string_view("old")));
  std::string error;
  {
    // The limit of 8 bytes leaves room for "old" but not for the 21 bytes of the new text. It ends
    // with this block, so the reads below are not affected.
    test::FileSizeLimit full(8);  // as a full disk
    EXPECT_FALSE(FileIO::WriteAtomic(path, std::string_view("a new content, longer"), &error));
  }
  // The failure happened in the temporary file, and the message names that one.
  EXPECT_NE(error.find("shop.dat."), std::string::npos) << error;
  EXPECT_NE(error.find(".tmp"), std::string::npos) << error;
  EXPECT_EQ(ReadText(path), "old");
  // The empty braces become the end iterator, so this counts the entries in the folder: shop.dat
  // alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "the temporary file is gone";
}

// Writers on one file never share a temporary file: every write lands whole, none fails, none is cut.
TEST(FileIO, ConcurrentWritersEachReplaceTheFileWhole) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  constexpr int kWriters = 4, kWrites = 150;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = ::fork();
    if (child == 0) {
      // Writer 0 writes 1000 times 'a', writer 1 writes 1001 times 'b', and so on up to 1003 times
      // 'd'. A file shorter than 1000 bytes or with different first and last letters is therefore
      // cut or mixed.
      const std::string text(1000 + w, static_cast<char>('a' + w));
      for (int i = 0; i < kWrites; ++i)
        if (!FileIO::WriteAtomic(path, text)) ::_exit(1);
      ::_exit(0);
    }
    children.push_back(child);
  }
  int cut = 0;
  for (int i = 0; i < 300; ++i) {
    // The limit lies well above the longest text of 1003 bytes. Reads made before the first write
    // find no file and are skipped by ok().
    FileRead r = FileIO::Read(path, 4096);
    // The size is tested first, so front() and back() are not reached for an empty file.
    if (r.ok() && (r.bytes.size() < 1000 || r.bytes.front() != r.bytes.back())) ++cut;
  }
  // All writers must have ended before the last checks, or a temporary file still in use would be
  // counted as left behind.
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  EXPECT_EQ(cut, 0);
  const std::string last = ReadText(path);
  ASSERT_GE(last.size(), 1000u);
  EXPECT_EQ(last, std::string(last.size(), last[0]));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

// Only regular files within the limit are read; the message names the path, the reason and the limit.
TEST(FileIO, ReadTakesOnlyRegularFilesWithinTheLimit) {
  ::alarm(20);  // a read that waits on the FIFO ends the test instead of hanging it
  test::TempDir dir;
  ASSERT_TRUE(FileIO::WriteAtomic(dir.File("ten"), std::string(10, 'x')));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(FileIO::MakeDirs(dir.File("folder")));
  using S = FileRead::Status;
  // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9. The later rows are
  // things that exist but are not plain files, or that fail during the read.
  const struct {
    std::string path;
    size_t limit;
    S status;
    const char* says;
  } cases[] = {
      {dir.File("ten"), 10, S::Ok, ""},
      {dir.File("ten"), 9, S::TooLarge, "limit of 9 bytes"},
      {dir.File("none"), 10, S::Missing, "missing"},
      {dir.File("folder"), 10, S::Unreadable, "a directory"},
      {dir.File("fifo"), 10, S::Unreadable, "a FIFO"},  // with no writer: must not wait for one
      {"/dev/zero", 10, S::Unreadable, "a device"},
      {"/proc/self/mem", 10, S::Unreadable, "Input/output error"},
  };
  for (const auto& c : cases) {
    FileRead r = FileIO::Read(c.path, c.limit);
    EXPECT_EQ(r.status, c.status) << c.path << " " << r.error;
    if (c.status == S::Ok) {
      EXPECT_EQ(r.bytes.size(), 10u);
      continue;
    }
    // A failed read hands back no bytes, so a caller cannot take part of a file for the whole.
    EXPECT_TRUE(r.bytes.empty()) << c.path;
    EXPECT_NE(r.error.find(c.path), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
  ::alarm(0);
}

TEST(FileIO, KeepAsideNeverReplacesAnEarlierKeptFile) {
  test::TempDir dir;
  const std::string path = dir.File("prefs.txt");
  std::vector<std::string> kept;
  // The three files are kept in quick succession under the same original name. If two got the same
  // kept name, the later would replace the earlier and the contents 0, 1 and 2 would not all be
  // found below.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(FileIO::WriteAtomic(path, std::to_string(i)));
    std::string error;
    kept.push_back(FileIO::KeepAside(path, &error));
    ASSERT_FALSE(kept.back().empty()) << error;
    // Keeping aside moves the file rather than copying it, which leaves the path free for a new
    // one.
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadText(kept[static_cast<size_t>(i)]), std::to_string(i)) << kept[static_cast<size_t>(i)];
  std::string error;
  EXPECT_EQ(FileIO::KeepAside(path, &error), "");
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(DataDir, FlagThenEnvironmentThenXdgThenHome) {
  struct Case {
    const char* flag;
    const char* own;
    const char* xdg;
    const char* home;
    // Each row takes away the source that won before it. A relative XDG path is passed over in
    // favour of the home folder, and with nothing set the result is a folder relative to the
    // working directory.
    const char* want;
  } cases[] = {
      {"/flag", "/own", "/xdg", "/home/u", "/flag"},
      {"", "/own", "/xdg", "/home/u", "/own"},
      {"", "", "/xdg", "/home/u", "/xdg/hollowmere"},
      {"", nullptr, "relative/xdg", "/home/u", "/home/u/.local/share/hollowmere"},
      {"", nullptr, nullptr, nullptr, "hollowmere-data"},
  };
  for (const Case& c : cases) {
    // The resolver takes a plain function pointer, and a lambda converts to one only if it
    // captures nothing. The row is therefore handed over through a static, which must be set
    // before Resolve is called.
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
