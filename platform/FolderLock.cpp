/*
 * Holds a folder through an open descriptor with a flock on it: fd_ is -1 while nothing is held,
 * and Acquire releases first, so a failed attempt also gives up the earlier claim.
 */
#include "platform/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace hm {

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    // Otherwise both objects would close the same descriptor.
    other.fd_ = -1;
  }
  return *this;
}

FolderLock::Result FolderLock::Acquire(const std::string& folder, std::string* error) {
  Release();
  const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + kFileName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    return Result::Failed;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno;
    ::close(fd);
    // Another holder is an ordinary outcome, so `error` is left as it was.
    if (err == EWOULDBLOCK) return Result::InUse;
    if (error) *error = "cannot lock " + path + ": " + std::strerror(err);
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Held;
}

void FolderLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

}  // namespace hm
