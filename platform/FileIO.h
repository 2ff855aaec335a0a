// File reads with a size limit and durable writes. Every reader in the game and its tools goes through
// Read: only regular files are read (a FIFO or a device is refused without waiting on it), and a file
// larger than what its kind can hold is refused before anything is allocated. Every writer goes through
// WriteAtomic: the bytes go to a uniquely named temporary file beside the target, are flushed to disk, and
// the file is renamed over the target, so a crash, a full disk or a second writer leaves either the old
// file or the new one, never a truncated mix.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

struct FileRead {
  enum class Status {
    Ok,
    Missing,     ///< no file by that name: a first start for whoever reads it
    Unreadable,  ///< it exists but cannot be read (permission, I/O error, a folder, a FIFO, a device)
    TooLarge,    ///< bigger than the limit for its kind: it cannot be what we wrote
  };
  Status status = Status::Missing;
  std::vector<unsigned char> bytes;
  /// Why it failed, naming the path; empty when Ok.
  std::string error;
  bool ok() const { return status == Status::Ok; }
  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

class FileIO {
 public:
  /// The file's bytes when it is a regular file of at most `limit` bytes.
  static FileRead Read(const std::string& path, size_t limit);
  /// Writes `bytes` durably. On failure returns false, fills `error` (naming the file that failed, the
  /// temporary one when that is where it failed), and leaves the old file as it was. A symbolic link is
  /// followed to the file it names, which is replaced (the link stays). A FIFO or a device is written
  /// into as it is (WriteThrough); a folder or a socket is refused. A new file is made with `mode` less
  /// the umask; a replaced one keeps its permissions, less what `mode` does not allow (0600: a credential
  /// only its owner may read).
  static bool WriteAtomic(const std::string& path, const void* bytes, size_t size, std::string* error = nullptr,
                          unsigned mode = 0666);
  static bool WriteAtomic(const std::string& path, std::string_view text, std::string* error = nullptr,
                          unsigned mode = 0666) {
    return WriteAtomic(path, text.data(), text.size(), error, mode);
  }
  /// Writes into a FIFO or a device that exists, as a shell's redirection would; a FIFO nobody reads is
  /// an error at once.
  static bool WriteThrough(const std::string& path, const void* bytes, size_t size, std::string* error = nullptr);
  /// Removes the temporary files of WriteAtomic that a killed process left in `folder` (only this user's
  /// regular files of that naming). Only for a folder this process holds: another's save may be under
  /// way in one it does not. Returns how many went.
  static int RemoveTemporaries(const std::string& folder);
  /// Moves a file we refuse out of the way, to "<path>.bad-<UTC time>" (with "-2", "-3", ... when that
  /// name is taken), so a fresh file can take its place without destroying it unseen. Returns the new
  /// name, or "" with `error` filled when it could not be moved.
  static std::string KeepAside(const std::string& path, std::string* error = nullptr);
  /// Renames `from` to `to` (one file system); false with `error` filled when it could not.
  static bool Move(const std::string& from, const std::string& to, std::string* error = nullptr);
  /// Creates a folder and its missing parents; true when it exists afterwards.
  static bool MakeDirs(const std::string& path);
  /// The folder part of a path ("" when there is none).
  static std::string Parent(const std::string& path);

  /// Told the path of every file changed through WriteAtomic or KeepAside (nullptr: nobody). Where the
  /// files live in memory until copied out (the web build's IndexedDB), this is how a copy gets scheduled.
  using ChangeObserver = void (*)(const std::string& path);
  static void SetChangeObserver(ChangeObserver observer);
  /// Files below `folder` ("" for none) are thrown away at exit (a bot's, a replay's): they are still
  /// written whole and renamed into place, but not flushed to disk, which costs more than a whole replay's
  /// other writes.
  static void SetScratchFolder(const std::string& folder);
  /// WriteAtomic calls that failed since the process started: an app ends with a failure status when a
  /// save was lost, whichever part of the game made it.
  static int FailedWrites();
};

}  // namespace hm
