#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hm {
namespace {

std::string Why(int err) {
  switch (err) {
    case ENOENT: return "missing";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a directory";
    default: return std::strerror(err);
  }
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

FileRead FileIO::Read(const std::string& path, size_t limit) {
  FileRead r;
  auto fail = [&](FileRead::Status status, const std::string& why) {
    r.status = status;
    r.bytes.clear();
    r.error = "cannot read " + path + ": " + why;
    return r;
  };
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    return fail(err == ENOENT ? FileRead::Status::Missing : FileRead::Status::Unreadable, Why(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return fail(FileRead::Status::Unreadable, Why(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(FileRead::Status::Unreadable, KindOf(st.st_mode));
  }
  const std::string tooLarge = "larger than the limit of " + std::to_string(limit) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return fail(FileRead::Status::TooLarge, tooLarge);
  }
  // One byte more than the size seen, so a file that grew while it is read is still caught at the limit.
  r.bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  for (;;) {
    if (got == r.bytes.size()) {
      if (got > limit) break;
      r.bytes.resize(got * 2 < limit + 1 ? got * 2 : limit + 1);
    }
    ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(FileRead::Status::Unreadable, Why(err));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > limit) return fail(FileRead::Status::TooLarge, tooLarge);
  r.bytes.resize(got);
  r.status = FileRead::Status::Ok;
  return r;
}

namespace {
FileIO::ChangeObserver g_changeObserver = nullptr;
void NotifyChange(const std::string& path) {
  if (g_changeObserver) g_changeObserver(path);
}
}  // namespace

void FileIO::SetChangeObserver(ChangeObserver observer) { g_changeObserver = observer; }

namespace {
std::string g_scratchFolder;  // with a trailing "/"
int g_failedWrites = 0;
}  // namespace

int FileIO::FailedWrites() { return g_failedWrites; }

void FileIO::SetScratchFolder(const std::string& folder) { g_scratchFolder = folder.empty() ? "" : folder + "/"; }

bool FileIO::WriteAtomic(const std::string& path, const void* bytes, size_t size, std::string* error, unsigned mode) {
  // Unique per writer, in the target's folder so the rename stays within one file system.
  std::string tmp = path + ".XXXXXX.tmp";
  auto fail = [&](const char* what, const std::string& file, int err) {
    ++g_failedWrites;
    if (error) *error = std::string(what) + " " + file + ": " + Why(err);
    return false;
  };
  auto abandon = [&](int fd, const char* what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(what, tmp, err);
  };
  int fd = ::mkstemps(tmp.data(), 4);
  if (fd < 0) return fail("cannot create", tmp, errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // mkstemps makes the file private; a saved file is as readable as the one it replaces was made.
  ::fchmod(fd, static_cast<mode_t>(mode));
  const char* p = static_cast<const char*>(bytes);
  size_t left = size;
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return abandon(fd, "cannot write");
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  const bool scratch = !g_scratchFolder.empty() && path.rfind(g_scratchFolder, 0) == 0;
  if (!scratch && ::fsync(fd) != 0 && errno != EINVAL) return abandon(fd, "cannot flush");
  if (::close(fd) != 0) return abandon(-1, "cannot close");
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return fail("cannot replace", path, err);
  }
  // Make the rename itself durable.
  std::string dir = Parent(path);
  int dfd = scratch ? -1 : ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  NotifyChange(path);
  return true;
}

std::string FileIO::KeepAside(const std::string& path, std::string* error) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".bad-" + stamp;
  for (int n = 1; n < 1000; ++n) {
    std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    struct stat st {};
    if (::lstat(aside.c_str(), &st) == 0) continue;  // an earlier one from the same second
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
      NotifyChange(aside);
      return aside;
    }
    if (error) *error = "cannot move " + path + " to " + aside + ": " + Why(errno);
    return "";
  }
  if (error) *error = "cannot move " + path + " aside: every name is taken";
  return "";
}

bool FileIO::MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileIO::Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace hm
