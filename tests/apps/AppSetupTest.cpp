#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"
#include "apps/AppSetup.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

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

// What cannot be used is told before a run: an output whose folder is missing or is a folder itself, a
// data folder that is a file (nothing may then be written beside it either).
TEST(AppData, AnUnusableOutputOrDataFolderIsToldBeforeTheRun) {
  test::TempDir tmp;
  std::ofstream(tmp.File("file")) << "x";
  const struct {
    std::string path;
    const char* why;  // "" when it can be written
  } outputs[] = {
      {tmp.File("run.replay"), ""},
      {tmp.File("file"), ""},  // replaced as a whole
      {tmp.path(), "a folder"},
      {tmp.File("missing/run.replay"), "no folder"},
      {tmp.File("file/run.replay"), "no folder"},
  };
  for (const auto& c : outputs) {
    const std::string why = CheckWritableFile(c.path);
    if (!*c.why) {
      EXPECT_EQ(why, "") << c.path;
    } else {
      EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
    }
  }
  EXPECT_EQ(CheckDataFolder(tmp.File("new/data"), AppData::Use::Scratch), "");
  EXPECT_TRUE(std::filesystem::is_directory(tmp.File("new/data")));
  EXPECT_NE(CheckDataFolder(tmp.File("file"), AppData::Use::Player).find("is not a folder"), std::string::npos);
  EXPECT_NE(CheckDataFolder(tmp.File("file/data"), AppData::Use::Player).find("cannot be made"), std::string::npos);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "nothing beside the refused folder";
}

// A save that failed on the way turns a done run into exit status 1; a worse status stays.
TEST(AppData, ASaveThatFailedMakesTheExitStatusOne) {
  test::TempDir tmp;
  const int before = FileIO::FailedWrites();
  EXPECT_EQ(StatusAfterSaves(3, "test"), 3);
  ASSERT_TRUE(FileIO::WriteAtomic(tmp.File("ok"), "x"));
  EXPECT_EQ(FileIO::FailedWrites(), before);
  if (before == 0) {
    EXPECT_EQ(StatusAfterSaves(0, "test"), 0);
  }
  // Each way a write fails counts: no folder, a folder in the file's place, a device that is full.
  EXPECT_FALSE(FileIO::WriteAtomic(tmp.File("missing/prefs.txt"), "x"));
  EXPECT_EQ(FileIO::FailedWrites(), before + 1);
  EXPECT_FALSE(FileIO::WriteAtomic(tmp.path(), "x"));
  EXPECT_EQ(FileIO::FailedWrites(), before + 2);
  EXPECT_FALSE(FileIO::WriteAtomic("/dev/full", "x"));
  EXPECT_EQ(FileIO::FailedWrites(), before + 3);
  EXPECT_EQ(StatusAfterSaves(0, "test"), 1);
  EXPECT_EQ(StatusAfterSaves(2, "test"), 2);
}

// With neither $XDG_DATA_HOME nor $HOME, the player's saves go to ./hollowmere-data: one line says so.
TEST(AppData, WithoutAHomeOneLineSaysWhereTheSavesGo) {
  test::TempDir tmp;
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"HOME", "", false}, {"XDG_DATA_HOME", "", false}, {"HOLLOWMERE_DATA_DIR", "", false}};
  for (Saved& v : saved) {
    const char* now = std::getenv(v.name);
    v.set = now != nullptr;
    if (now) v.value = now;
    ::unsetenv(v.name);
  }
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(tmp.path());
  const std::string before = DataDir::Path();
  Log::Clear();
  {
    AppData data("", AppData::Use::Player);
    EXPECT_EQ(DataDir::Path(), "hollowmere-data");
  }
  size_t told = 0;
  for (const std::string& line : Log::Lines())
    if (line.find("./hollowmere-data") != std::string::npos) ++told;
  EXPECT_EQ(told, 1u);
  Log::Clear();
  {
    AppData data(tmp.File("named"), AppData::Use::Player);  // chosen on purpose: nothing to tell
  }
  EXPECT_TRUE(Log::Lines().empty());
  std::filesystem::current_path(cwd);
  for (const Saved& v : saved)
    if (v.set) ::setenv(v.name, v.value.c_str(), 1);
  DataDir::Set(before);
}

/// A scratch run in a child process that tells its folder and waits: killed, or let go to end normally.
struct ScratchChild {
  pid_t pid = -1;
  std::string root;
  int release = -1;
  explicit ScratchChild(const std::string& tmp) {
    int told[2], wait[2];
    if (::pipe(told) != 0 || ::pipe(wait) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::close(told[0]);
      ::close(wait[1]);  // so that the parent's closing it is the end this child waits for
      ::setenv("TMPDIR", tmp.c_str(), 1);
      ::unsetenv("HOLLOWMERE_DATA_DIR");
      AppData data("", AppData::Use::Scratch);
      (void)!::write(told[1], data.scratchRoot().c_str(), data.scratchRoot().size() + 1);
      char c;
      (void)!::read(wait[0], &c, 1);
      ::_exit(0);
    }
    char buf[4096] = {};
    size_t got = 0;
    while (got < sizeof buf - 1) {
      ssize_t n = ::read(told[0], buf + got, 1);
      if (n <= 0 || buf[got] == '\0') break;
      ++got;
    }
    root.assign(buf, got);
    release = wait[1];
    for (int fd : {told[0], told[1], wait[0]}) ::close(fd);
  }
  void Kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~ScratchChild() {
    if (release >= 0) ::close(release);  // a child still waiting reads the end and ends normally
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
};

// A scratch run killed before it could remove its folder (a replay worker at its time limit) leaves it;
// the next scratch run removes it. A run under way, a folder not made by a scratch run, and one just
// made and not yet claimed are left alone.
TEST(AppData, TheFoldersOfKilledScratchRunsAreRemovedByTheNextOne) {
  test::TempDir tmp;
  ScratchChild killed(tmp.path()), live(tmp.path());
  ASSERT_FALSE(killed.root.empty());
  ASSERT_FALSE(live.root.empty());
  killed.Kill();
  ASSERT_TRUE(std::filesystem::exists(killed.root)) << "a kill leaves the folder";
  // Not a scratch run's, though named like one: something in it, no lock.
  const std::string other = tmp.File("hollowmere-abcdef");
  std::filesystem::create_directories(other + "/data");
  // Empty, as a run killed while it made its root leaves it: young, then old.
  const std::string young = tmp.File("hollowmere-young1"), old = tmp.File("hollowmere-old123");
  for (const std::string& d : {young, old}) std::filesystem::create_directories(d);
  std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));

  EXPECT_EQ(AppData::RemoveStaleScratch(tmp.path()), 2);
  EXPECT_FALSE(std::filesystem::exists(killed.root));
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_TRUE(std::filesystem::exists(live.root)) << "a run under way lost its folder";
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(young));
}

}  // namespace
}  // namespace hm
