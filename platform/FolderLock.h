// An exclusive claim on a data folder for as long as the object lives: an advisory lock (flock) on a lock
// file inside it. The system drops the lock when the process ends, however it ends, so a crash never
// leaves a folder claimed. Two claims on one folder conflict even within one process.
#pragma once

#include <string>

namespace hm {

class FolderLock {
 public:
  FolderLock() = default;
  ~FolderLock() { Release(); }
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  enum class Result {
    Held,    ///< this object now holds the folder
    InUse,   ///< another holder has it
    Failed,  ///< the lock file cannot be made (a read-only folder, say); `error` says why
  };
  /// Claims `folder` without waiting.
  Result Acquire(const std::string& folder, std::string* error = nullptr);
  void Release();
  bool held() const { return fd_ >= 0; }

  /// Whether a file in `folder` may be written now: Held when this process holds the folder or nobody
  /// does, InUse when another holder has it. Claims nothing and creates no lock file.
  static Result Check(const std::string& folder);
  /// Whether anyone, this process included, holds `folder` now; false when it has no lock file.
  static bool Held(const std::string& folder);

  /// The lock file's name inside the folder.
  static constexpr const char* kFileName = "hollowmere.lock";

 private:
  int fd_ = -1;
  // The folder's identity while held, so that Check knows this process's own claims.
  unsigned long long dev_ = 0, ino_ = 0;
};

}  // namespace hm
