/*
 * Claims a folder through a non-blocking flock on a file inside it, and notes the folder's device
 * and inode in a process-wide set guarded by a mutex. The open descriptor carries the claim:
 * Acquire stores it, a move hands it on, and Release closes it and takes the note back. Check and
 * Held look in the set first, then probe the lock file for a holder elsewhere.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hm {
namespace {

// The folders this process holds, by identity (a path may be spelt many ways). Savers on other threads
// (the score queue's) ask too.
std::mutex g_heldMutex;
std::multiset<std::pair<unsigned long long, unsigned long long>> g_held;

std::string LockPath(const std::string& folder) { return (folder.empty() ? std::string(".") : folder) + "/" + FolderLock::kFileName; }

}  // namespace

// The entry in g_held is keyed by folder, not by object, so it stays put; fd_ = -1 keeps the
// source's destructor from releasing the claim.
FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_), dev_(other.dev_), ino_(other.ino_) { other.fd_ = -1; }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    dev_ = other.dev_;
    ino_ = other.ino_;
    other.fd_ = -1;
  }
  return *this;
}

bool FolderLock::Held(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return false;
  {
    std::lock_guard lock(g_heldMutex);
    if (g_held.count({st.st_dev, st.st_ino})) return true;
  }
  // Check answers Held for a free folder too, so just InUse proves another holder here.
  return Check(folder) == Result::InUse;
}

FolderLock::Result FolderLock::Check(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0) return Result::Held;  // nothing there to hold
  {
    std::lock_guard lock(g_heldMutex);
    if (g_held.count({st.st_dev, st.st_ino})) return Result::Held;
  }
  // Every holder made the lock file: without one, nobody holds the folder.
  int fd = ::open(LockPath(folder).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Result::Held;
  int rc;
  // The probe takes the lock itself when it is free; closing the descriptor gives it back.
  while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  const bool busy = rc != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return busy ? Result::InUse : Result::Held;
}

FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string* error) {
  Release();
  const std::string path = LockPath(folder);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return Result::InUse;
    if (error) *error = "cannot lock " + path + ": " + std::strerror(err);
    return Result::Failed;
  }
  fd_ = fd;
  dev_ = ino_ = 0;
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) {
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    std::lock_guard lock(g_heldMutex);
    g_held.insert({dev_, ino_});
  }
  return Result::Held;
}

void FolderLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
  std::lock_guard lock(g_heldMutex);
  auto it = g_held.find({dev_, ino_});
  // Erasing by iterator removes one entry, where erasing by key would drop all equal ones. An
  // identity of 0, 0 means stat failed in Acquire and nothing was noted.
  if (it != g_held.end() && (dev_ || ino_)) g_held.erase(it);
}

}  // namespace hm
