// Small helpers shared by the tests: a temporary folder and a recorder of handler calls.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "platform/Component.h"
#include "platform/FileIO.h"

namespace hm::test {

/// A fresh folder under the system's temp dir, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "hm-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

/// A file's bytes for a test to compare, or nothing when FileIO refuses it.
inline std::optional<std::vector<unsigned char>> ReadAll(const std::string& path) {
  FileRead r = FileIO::Read(path, size_t{1} << 28);
  if (!r.ok()) return std::nullopt;
  return std::move(r.bytes);
}

/// While it lives, this process cannot write files larger than `bytes` (as on a full disk): a write
/// past it fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

/// Appends "<name>.<Handler>" to a shared list for every lifecycle handler.
class Recorder : public Behaviour<Recorder> {
 public:
  std::vector<std::string>* log = nullptr;
  std::string name;
  int updates = 0;
  int fixedUpdates = 0;

  void Awake() override { Add("Awake"); }
  void OnEnable() override { Add("OnEnable"); }
  void OnDisable() override { Add("OnDisable"); }
  void Start() override { Add("Start"); }
  void Update() override {
    ++updates;
    Add("Update");
  }
  void FixedUpdate() override {
    ++fixedUpdates;
    Add("FixedUpdate");
  }
  void OnDestroy() override { Add("OnDestroy"); }
  void OnApplicationFocus(bool f) override { Add(f ? "Focus" : "Blur"); }

 private:
  void Add(const char* what) {
    if (log) log->push_back(name + "." + what);
  }
};

}  // namespace hm::test
