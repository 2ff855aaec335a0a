#include "platform/FileIO.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <random>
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
    // Saved before close, which may overwrite errno.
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
    // A full buffer does not mean the end of the file. It doubles up to limit + 1 bytes, and
    // filling that last byte proves the file too large: with a limit of 100 and a reported size of
    // 10 it goes 11, 22, 44, 88, 101.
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

// The added slash keeps a sibling from matching: "/tmp/run/" is no prefix of "/tmp/run2/a".
void FileIO::SetScratchFolder(const std::string& folder) { g_scratchFolder = folder.empty() ? "" : folder + "/"; }

namespace {

// Writes all `size` bytes to `fd`, through short writes and interruptions: 0, or the errno that stopped it.
int WriteAll(int fd, const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  for (size_t left = size; left > 0;) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
  return 0;
}

// Our temporary files: "<target>.XXXXXX.tmp", the X's letters and digits.
constexpr const char kTmpSuffix[] = ".tmp";
constexpr size_t kTmpRandom = 6;
constexpr const char kTmpLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool IsOurTemporary(std::string_view name) {
  const size_t tail = 1 + kTmpRandom + sizeof kTmpSuffix - 1;  // ".XXXXXX.tmp"
  if (name.size() <= tail || name.substr(name.size() - 4) != kTmpSuffix) return false;
  const std::string_view random = name.substr(name.size() - tail + 1, kTmpRandom);
  if (name[name.size() - tail] != '.') return false;
  for (char c : random)
    if (!std::strchr(kTmpLetters, c) || c == 0) return false;
  return true;
}

// Creates "<path>.XXXXXX.tmp" exclusively (never through a link someone planted), readable as `mode`
// allows after the umask, as any new file of this process would be.
int CreateTemporary(const std::string& path, unsigned mode, std::string& tmp) {
  static std::atomic<uint64_t> counter{0};
  std::random_device device;
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t bits = (static_cast<uint64_t>(device()) << 32) ^ device() ^ (counter++ * 0x9E3779B97F4A7C15ull) ^
                    static_cast<uint64_t>(::getpid());
    tmp = path + ".";
    for (size_t i = 0; i < kTmpRandom; ++i, bits /= 62) tmp += kTmpLetters[bits % 62];
    tmp += kTmpSuffix;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The file a path names once its symbolic links are followed, as a shell's redirection would (a link
// to nothing names the file it would create). "" with errno set when the links go round.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return "";
    target.resize(static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      const size_t slash = path.find_last_of('/');
      if (slash != std::string::npos) target = path.substr(0, slash + 1) + target;
    }
    path = std::move(target);
  }
  errno = ELOOP;
  return "";
}

}  // namespace

bool FileIO::WriteAtomic(const std::string& target, const void* bytes, size_t size, std::string* error, unsigned mode) {
  auto fail = [&](const char* what, const std::string& file, int err) {
    ++g_failedWrites;
    if (error) *error = std::string(what) + " " + file + ": " + Why(err);
    return false;
  };
  // Through a link to the file it names: the link stays a link, the file it points at is replaced.
  const std::string path = FollowLinks(target);
  if (path.empty()) return fail("cannot follow", target, errno);
  struct stat old {};
  const bool exists = ::stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return fail("cannot write", path, errno);
  if (exists && !S_ISREG(old.st_mode)) {
    // A FIFO or a device takes the bytes as they come; nothing can replace it, and nothing should.
    if (!S_ISFIFO(old.st_mode) && !S_ISCHR(old.st_mode) && !S_ISBLK(old.st_mode)) {
      ++g_failedWrites;
      if (error) *error = "cannot write " + path + ": " + KindOf(old.st_mode);
      return false;
    }
    return WriteThrough(path, bytes, size, error);
  }
  std::string tmp;
  auto abandon = [&](int fd, const char* what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return fail(what, tmp, err);
  };
  int fd = CreateTemporary(path, mode, tmp);
  if (fd < 0) return fail("cannot create", tmp, errno);
  // A file that is replaced keeps its permissions (never more than `mode` lets anyone read or write).
  if (exists && ::fchmod(fd, old.st_mode & 0777 & (static_cast<mode_t>(mode) | 0111)) != 0)
    return abandon(fd, "cannot set the permissions of");
  if (int err = WriteAll(fd, bytes, size)) {
    errno = err;
    return abandon(fd, "cannot write");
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
  NotifyChange(target);
  return true;
}

bool FileIO::WriteThrough(const std::string& path, const void* bytes, size_t size, std::string* error) {
  auto fail = [&](const char* what, int err) {
    ++g_failedWrites;
    if (error) *error = std::string(what) + " " + path + ": " + (err == ENXIO ? "a FIFO nobody reads" : Why(err));
    return false;
  };
  // O_NONBLOCK: a FIFO with no reader is an error at once, not a wait for ever.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return fail("cannot write", errno);
  // Once open, the writes may wait for the reader as they would for a disk.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (int err = WriteAll(fd, bytes, size)) {
    ::close(fd);
    return fail("cannot write", err);
  }
  if (::close(fd) != 0) return fail("cannot close", errno);
  return true;
}

int FileIO::RemoveTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const std::string prefix = folder.empty() ? "" : folder + "/";
  while (dirent* e = ::readdir(dir)) {
    if (!IsOurTemporary(e->d_name)) continue;
    const std::string path = prefix + e->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

std::string FileIO::KeepAside(const std::string& path, std::string* error) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm utc {};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path + ".bad-" + stamp;
  // Only a taken name leads to the next number; a failed rename ends the search at once.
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

bool FileIO::Move(const std::string& from, const std::string& to, std::string* error) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    if (error) *error = "cannot move " + from + " to " + to + ": " + Why(errno);
    return false;
  }
  NotifyChange(to);
  return true;
}

bool FileIO::MakeDirs(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  // Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". Searching from pos + 1 steps over
  // a leading slash.
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir gives for a plain file of that name, so the final path is checked to
  // be a folder.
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
