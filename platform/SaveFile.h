// One file the game keeps between sessions (the preferences, the shop, the local games service's
// scores, the score server's queue and token), with the rules every such file keeps:
// - a missing file is a first start;
// - a file that exists but cannot be read (permission, an I/O error, a FIFO, a device, a folder) may
//   hold everything: it is never saved over, and changes stay in memory;
// - a file its owner refuses (damaged, too large) is kept aside under a new name with a log line, and a
//   fresh one takes its place; when it cannot be moved, it is never saved over either;
// - while another instance of the game holds the data folder (FolderLock), nothing is written there;
// - every write goes through FileIO::WriteAtomic.
// Each rule that holds writes back says so once in the log, naming the file.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/FileIO.h"

namespace hm {

class SaveFile {
 public:
  using Sink = std::function<void(std::string)>;
  SaveFile() = default;
  /// `label` starts every log line ("Shop", "Games"); `limit` is the largest file read; `log` takes the
  /// lines (Log::Write when empty; a worker thread's owner passes its own).
  SaveFile(std::string path, size_t limit, std::string label, Sink log = {});

  const std::string& path() const { return path_; }
  /// Reads the file. Anything but Ok yields no bytes: Missing is a first start; Unreadable is logged and
  /// the file is kept (never written); TooLarge is refused as below.
  FileRead Load();
  /// The file just loaded is not one of ours (`why`): moved aside with a log line. False when it could
  /// not be moved, or another instance holds the folder (then it is kept as it is).
  bool Refuse(const std::string& why);
  /// Writes the file unless a rule above holds writes back; false then, or when the write fails (logged
  /// as "<label> not saved: ...").
  bool Save(std::string_view bytes, unsigned mode = 0666);
  bool Save(const void* bytes, size_t size, unsigned mode = 0666) {
    return Save(std::string_view(static_cast<const char*>(bytes), size), mode);
  }
  /// False while a file that could not be read is kept, or another instance holds the folder.
  bool writable() const;
  /// Saves of this process that were attempted and failed (a full disk, a read-only or unusable folder),
  /// each also a log line; an app reads it at exit to say so in its status. Saves held back on purpose
  /// (a kept file, a folder in use) are not failures.
  static int FailedSaves();
  /// A file that must never be saved over, the reason already said (a store whose folder another store
  /// holds).
  void Keep() { kept_ = true; }

 private:
  void Say(std::string line) const;

  std::string path_;
  size_t limit_ = 0;
  std::string label_;
  Sink log_;
  bool kept_ = false;
  mutable bool toldInUse_ = false;
};

}  // namespace hm
