/*
 * Draws the bytes behind ticket secrets and ids from the kernel, keeps the secret in a file, and
 * turns an id into a run seed. Fresh and NewId both draw through Random. Load makes a missing file
 * from Fresh and then opens it by its real name, so a secret just made passes the same size and
 * mode checks as an old one. SeedOf needs no state but its two arguments, so the caller holds the
 * secret that Load returned and passes it in.
 */
#include "TicketSecret.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RunSettings.h"

namespace hm {
namespace {

// Fills all `n` bytes or returns false. getrandom may give fewer bytes than asked for, so the loop
// asks again for the rest, and a call broken off by a signal is retried.
bool Random(unsigned char* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

// The reason comes from errno as it stands now, so another library call between the failure and
// this one can change the text.
std::string Why(const std::string& path, const char* what) { return path + ": " + what + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> TicketSecret::Fresh() {
  std::string s(kBytes, '\0');
  if (!Random(reinterpret_cast<unsigned char*>(s.data()), s.size())) return std::nullopt;
  return s;
}

std::optional<std::string> TicketSecret::NewId() {
  unsigned char bytes[kIdChars / 2];
  if (!Random(bytes, sizeof bytes)) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // High half first: the byte 0x3f adds "3f". The inner += yields `id` itself, so the second digit
  // lands on the same string.
  for (unsigned char b : bytes) (id += kHex[b >> 4]) += kHex[b & 15];
  return id;
}

bool TicketSecret::WellFormed(std::string_view text) {
  if (text.size() != kIdChars) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::optional<std::string> TicketSecret::Load(const std::string& path, std::string& error) {
  // With O_NOFOLLOW a symbolic link at `path` fails with ELOOP, not ENOENT, so it ends in the
  // error below and no new secret is made.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    // None yet: made whole under a name of its own, then linked in, so that two servers starting at once
    // on one folder end with one secret and nobody reads half of one.
    std::optional<std::string> fresh = Fresh();
    if (!fresh) {
      error = path + ": the kernel gives no randomness for a secret";
      return std::nullopt;
    }
    const std::string temp = path + ".new-" + std::to_string(getpid());
    const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
      error = Why(temp, "cannot be made");
      return std::nullopt;
    }
    // The bytes are flushed before the link gives them their real name.
    const bool written = write(out, fresh->data(), fresh->size()) == static_cast<ssize_t>(fresh->size()) && fsync(out) == 0;
    close(out);
    // Unlike rename, link never replaces a file. EEXIST means another server got there first, and
    // its secret is the one read below.
    const bool linked = written && (link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    if (!linked) error = Why(path, "cannot be written");
    unlink(temp.c_str());
    OPENSSL_cleanse(fresh->data(), fresh->size());
    if (!linked) return std::nullopt;
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd < 0) {
    error = Why(path, "cannot be read");
    return std::nullopt;
  }
  struct stat st {};
  // One byte of room beyond a secret, so that a longer file reads as 33 bytes and is refused
  // instead of being cut to 32.
  std::string secret(kBytes + 1, '\0');
  ssize_t n = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) n = read(fd, secret.data(), secret.size());
  close(fd);
  if (n != static_cast<ssize_t>(kBytes)) {
    OPENSSL_cleanse(secret.data(), secret.size());
    error = path + " holds no ticket secret (" + std::to_string(kBytes) + " bytes); it is left as it is";
    return std::nullopt;
  }
  // Any group or other permission bit refuses the file: 0640 & 077 leaves 040, while 0600 leaves
  // 0.
  if ((st.st_mode & 077) != 0) {
    error = path + " may be read by others than its owner (chmod 600 it)";
    OPENSSL_cleanse(secret.data(), secret.size());
    return std::nullopt;
  }
  secret.resize(kBytes);
  return secret;
}

uint64_t TicketSecret::SeedOf(std::string_view secret, std::string_view id) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(id.data()),
       id.size(), mac, &len);
  uint64_t seed = 0;
  // Each step moves the earlier bytes up by eight bits, so mac[0] ends as the highest byte: 01 02
  // begins the seed 0x0102.
  for (int i = 0; i < 8; ++i) seed = seed << 8 | mac[i];
  return seed & RunSettings::kMaxSeed;
}

}  // namespace hm
