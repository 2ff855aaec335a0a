// The rules every stored file of the data folder keeps, tried on each store that has one: a file that
// exists but cannot be read is never saved over, and nothing is written while another instance of the
// game holds the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/SaveFile.h"
#include "platform/services/LocalGames.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/online/RunQueue.h"
#include "platform/services/online/ScoresClient.h"
#include "platform/render/Screen.h"
#include "services/ShareManager.h"
#include "shop/ShopStorage.h"

namespace hm {
namespace {

/// One store with a file in the data folder: what it is called there, how a session loads it and then
/// tries to save, and whether that save said it was done.
struct Store {
  const char* name;
  const char* file;
  std::function<bool()> loadThenSave;
};

std::vector<Store> Stores(const std::string& folder) {
  return {
      {"the shop", ShopStorage::kFileName,
       [] {
         ShopStorage::LoadShopItems();
         return ShopStorage::SaveShopItems(ShopStorage::DefaultShop());
       }},
      {"the local games service", LocalGames::kFileName,
       [folder] {
         GamesCatalogue c;
         c.leaderboards = {{"board", "BOARD"}};
         LocalGames::Settings s;
         s.path = folder + "/" + LocalGames::kFileName;
         LocalGames g(c, s);
         bool saved = false;
         g.SignIn({});
         g.ReportScore(101, "board", [&](bool ok) { saved = ok; });
         ServiceCalls::RunPending();
         return saved;
       }},
      {"the score queue", "scores-queue.json",
       [folder] {
         RunQueue q(folder + "/scores-queue.json", [](std::string line) { Log::Write(line); });
         q.Load();
         return q.Push({"run-0123456789abcdef", "classic", 5, "replay", ""});
       }},
      {"the preferences", Prefs::kFileName,
       [folder] {
         Prefs p(folder + "/" + Prefs::kFileName);
         p.SetInt("best1", 3);
         return p.writable();
       }},
  };
}

struct SaveFileTest : ::testing::Test {
  test::TempDir dir;
  std::string saved;
  void SetUp() override {
    saved = DataDir::Path();
    DataDir::Set(dir.File("data"));
    FileIO::MakeDirs(DataDir::Path());
    ServiceCalls::Clear();
    Log::Clear();
  }
  void TearDown() override {
    DataDir::Set(saved);
    ServiceCalls::Clear();
  }
};

bool LogMentions(const std::string& text) {
  for (const std::string& l : Log::Lines())
    if (l.find(text) != std::string::npos) return true;
  return false;
}

/// Runs `body` in a child process as a user other than root (nobody, when this is root), so that a
/// permission applies; its exit status, or -1.
int AsAnotherUser(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = -1;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file that is there but cannot be read may hold everything the player has: it stays as it is.
TEST_F(SaveFileTest, AFileThatCannotBeReadIsNeverSavedOver) {
  for (const Store& store : Stores(DataDir::Path())) {
    const std::string path = DataDir::Path() + "/" + store.file;
    struct Kind {
      const char* what;
      std::function<void()> make;
      std::function<bool()> intact;
    } kinds[] = {
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0644); }, [&] { return std::filesystem::is_fifo(path); }},
        {"a folder", [&] { std::filesystem::create_directory(path); }, [&] { return std::filesystem::is_directory(path); }},
        // Reading /proc/self/mem at offset 0 fails with an I/O error, for root too.
        {"an I/O error", [&] { std::filesystem::create_symlink("/proc/self/mem", path); },
         [&] { return std::filesystem::is_symlink(path) && std::filesystem::read_symlink(path) == "/proc/self/mem"; }},
    };
    for (const Kind& k : kinds) {
      SCOPED_TRACE(std::string(store.name) + ", " + k.what);
      std::filesystem::remove_all(path);
      k.make();
      Log::Clear();
      EXPECT_FALSE(store.loadThenSave()) << "said to be saved";
      EXPECT_TRUE(k.intact()) << "replaced";
      EXPECT_TRUE(LogMentions(path)) << "no line names the file";
      size_t others = 0;
      for (const auto& e : std::filesystem::directory_iterator(DataDir::Path()))
        others += e.path().filename() != store.file && e.path().filename() != FolderLock::kFileName;
      EXPECT_EQ(others, 0u) << "nothing moved aside, no temporary file left";
    }
    std::filesystem::remove_all(path);
    std::filesystem::remove(DataDir::Path() + "/" + FolderLock::kFileName);

    // Permission denied, in a folder the session may write: the one case where a save would succeed.
    SCOPED_TRACE(std::string(store.name) + ", permission denied");
    ASSERT_TRUE(FileIO::WriteAtomic(path, "only its owner may read this\n"));
    ::chmod(path.c_str(), 0);
    ::chmod(dir.path().c_str(), 0777);
    ::chmod(DataDir::Path().c_str(), 0777);
    const int status = AsAnotherUser([&] {
      const bool saved = store.loadThenSave();
      struct stat st {};
      const bool intact = ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0777) == 0 && st.st_size == 29;
      return saved ? 2 : intact ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "2: said to be saved, 3: replaced";
    std::filesystem::remove_all(path);
    std::filesystem::remove(DataDir::Path() + "/" + FolderLock::kFileName);
  }
}

// A queue file larger than a queue may be is kept aside, not emptied by the next run's save.
TEST_F(SaveFileTest, AQueueOverItsLimitIsKeptAside) {
  const std::string path = DataDir::Path() + "/scores-queue.json";
  ASSERT_TRUE(FileIO::WriteAtomic(path, std::string(5000, ' ')));
  RunQueue q(path, [](std::string line) { Log::Write(line); }, 4, 1000);
  q.Load();
  EXPECT_TRUE(q.Push({"run-0123456789abcdef", "classic", 5, "replay", ""}));
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(DataDir::Path()))
    if (e.path().filename().string().rfind("scores-queue.json.bad-", 0) == 0) {
      ++aside;
      EXPECT_EQ(std::filesystem::file_size(e.path()), 5000u);
    }
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(LogMentions("kept as"));
}

// A second instance of the game on the same folder reads what is there and keeps its changes in
// memory: when the first one saves, it would otherwise erase what the second wrote, or the reverse.
TEST_F(SaveFileTest, NothingIsWrittenWhileAnotherInstanceHoldsTheFolder) {
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t child = ::fork();
  if (child == 0) {
    FolderLock lock;
    char c = lock.Acquire(DataDir::Path()) == FolderLock::Result::Held ? 'y' : 'n';
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  for (const Store& store : Stores(DataDir::Path())) {
    SCOPED_TRACE(store.name);
    Log::Clear();
    EXPECT_FALSE(store.loadThenSave()) << "said to be saved";
    EXPECT_FALSE(std::filesystem::exists(DataDir::Path() + "/" + store.file)) << "written";
    EXPECT_TRUE(LogMentions("in use by another instance")) << "not said";
  }
  // A damaged file there is the holder's to keep aside: nothing is moved, nothing replaced.
  for (const Store& store : Stores(DataDir::Path())) {
    SCOPED_TRACE(std::string(store.name) + ", damaged");
    const std::string path = DataDir::Path() + "/" + store.file;
    ASSERT_TRUE(FileIO::WriteAtomic(path, "damaged\n"));
    EXPECT_FALSE(store.loadThenSave());
    EXPECT_EQ(test::ReadAll(path), (std::vector<unsigned char>{'d', 'a', 'm', 'a', 'g', 'e', 'd', '\n'}));
    std::filesystem::remove(path);
  }
  const std::string token = DataDir::Path() + "/" + ScoresClient::kTokenFile;
  ASSERT_TRUE(FileIO::WriteAtomic(token, "not a token\n"));
  const ScoresClient::TokenFile read = ScoresClient::LoadToken(token, [](std::string line) { Log::Write(line); });
  EXPECT_TRUE(read.blocked) << "a sign-in here would write over it";
  EXPECT_TRUE(std::filesystem::exists(token)) << "moved aside";
  std::filesystem::remove(token);
  for (const auto& e : std::filesystem::directory_iterator(DataDir::Path()))
    EXPECT_EQ(e.path().filename().string().find(".bad-"), std::string::npos) << e.path();
  // The record a share offer captures into the folder is not asked for either.
  Screen::TakeCaptureRequests();
  ShareManager::CaptureRecord();
  EXPECT_TRUE(Screen::TakeCaptureRequests().empty()) << "a capture into the held folder";
  (void)!::write(done[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
  // Once the other has gone, the same sessions save.
  ShareManager::CaptureRecord();
  EXPECT_EQ(Screen::TakeCaptureRequests(), std::vector<std::string>{ShareManager::RecordPath()});
  for (const Store& store : Stores(DataDir::Path())) {
    SCOPED_TRACE(std::string(store.name) + ", alone");
    EXPECT_TRUE(store.loadThenSave());
    EXPECT_TRUE(std::filesystem::is_regular_file(DataDir::Path() + "/" + store.file));
  }
}

// The session that claims the folder removes what a save killed half-way left there; one that finds the
// folder claimed leaves the holder's saves alone.
TEST_F(SaveFileTest, TheFoldersHolderRemovesTheTemporaryFilesOfAKilledSave) {
  const std::string left = DataDir::Path() + "/shop.dat.Qx7pL2.tmp";
  ASSERT_TRUE(FileIO::WriteAtomic(left, "half a shop"));
  {
    Prefs first(DataDir::Path() + "/" + Prefs::kFileName);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(LogMentions("removed 1 temporary file"));
    ASSERT_TRUE(FileIO::WriteAtomic(left, "a save under way"));
    Prefs second(DataDir::Path() + "/" + Prefs::kFileName);
    EXPECT_TRUE(std::filesystem::exists(left)) << "removed by a store that does not hold the folder";
  }
}

// A save that fails is counted where the app can see it (its exit status says so); one held back on
// purpose is not a failure.
TEST_F(SaveFileTest, FailedSavesAreCountedForTheApp) {
  const int before = SaveFile::FailedSaves();
  {
    test::FileSizeLimit full(8);  // as on a full disk
    EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  }
  EXPECT_EQ(SaveFile::FailedSaves(), before + 1);
  ::mkfifo(ShopStorage::Path().c_str(), 0600);
  EXPECT_FALSE(ShopStorage::LoadShopItems().has_value());
  EXPECT_FALSE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  EXPECT_EQ(SaveFile::FailedSaves(), before + 1) << "a kept file is not a failure";
}

// This process's own claim (its preference store's) does not stop its other files.
TEST_F(SaveFileTest, TheFolderThisProcessHoldsIsWritten) {
  Prefs prefs(DataDir::Path() + "/" + Prefs::kFileName);
  ASSERT_TRUE(prefs.writable());
  EXPECT_TRUE(ShopStorage::SaveShopItems(ShopStorage::DefaultShop()));
  EXPECT_EQ(FolderLock::Check(DataDir::Path()), FolderLock::Result::Held);
  Prefs second(DataDir::Path() + "/" + Prefs::kFileName);
  EXPECT_FALSE(second.writable()) << "a second store in one process still keeps to itself";
}

}  // namespace
}  // namespace hm
