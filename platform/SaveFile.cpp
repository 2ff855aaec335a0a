/*
 * Keeps one path's permission to be written. Load and Refuse record a lasting no in kept_, while
 * Save and writable also ask FolderLock afresh on each call, so a folder held elsewhere blocks
 * writes only for as long as it is held. Load clears kept_, so a Keep has to come after it.
 */
#include "platform/SaveFile.h"

#include <atomic>

#include "platform/FolderLock.h"
#include "platform/Log.h"

namespace hm {
namespace {
std::atomic<int> g_failedSaves{0};  // the score queue saves on a worker thread
}  // namespace

int SaveFile::FailedSaves() { return g_failedSaves.load(); }

SaveFile::SaveFile(std::string path, size_t limit, std::string label, Sink log)
    : path_(std::move(path)), limit_(limit), label_(std::move(label)), log_(std::move(log)) {}

void SaveFile::Say(std::string line) const {
  if (log_)
    log_(std::move(line));
  else
    Log::Write(line);
}

FileRead SaveFile::Load() {
  kept_ = false;
  FileRead file = FileIO::Read(path_, limit_);
  if (file.status == FileRead::Status::Unreadable) {
    kept_ = true;  // it may be fine, only out of reach
    Say(label_ + ": " + file.error + "; it is never saved over, changes are kept in memory");
  } else if (file.status == FileRead::Status::TooLarge) {
    // Refuse sets kept_ itself when the move fails, so its result is dropped. The status stays
    // TooLarge, which tells the caller the refusal is already done.
    Refuse(file.error);
  }
  return file;
}

bool SaveFile::Refuse(const std::string& why) {
  if (FolderLock::Check(FileIO::Parent(path_)) == FolderLock::Result::InUse) {
    kept_ = true;  // the folder's holder sees it too, and deals with it
    Say(label_ + ": " + path_ + " refused (" + why + "); left to the instance that holds the folder");
    return false;
  }
  std::string error;
  const std::string aside = FileIO::KeepAside(path_, &error);
  if (aside.empty()) {
    kept_ = true;
    Say(label_ + ": " + path_ + " refused (" + why + "); " + error + "; it is never saved over, changes are kept in memory");
    return false;
  }
  // kept_ is not set on this path: after a Load it is still false, so the next Save can write a
  // fresh file at path_.
  Say(label_ + ": " + path_ + " refused (" + why + "); kept as " + aside);
  return true;
}

bool SaveFile::writable() const {
  return !path_.empty() && !kept_ && FolderLock::Check(FileIO::Parent(path_)) != FolderLock::Result::InUse;
}

bool SaveFile::Save(std::string_view bytes, unsigned mode) {
  if (path_.empty() || kept_) return false;
  const std::string folder = FileIO::Parent(path_);
  if (FolderLock::Check(folder) == FolderLock::Result::InUse) {
    if (!toldInUse_)
      Say(label_ + ": " + (folder.empty() ? std::string(".") : folder) +
          " is in use by another instance of the game; changes are kept in memory");
    toldInUse_ = true;
    return false;
  }
  std::string error;
  if (FileIO::WriteAtomic(path_, bytes.data(), bytes.size(), &error, mode)) return true;
  // kept_ stays false, so the next Save tries again, and each further failure counts and logs
  // anew.
  ++g_failedSaves;
  Say(label_ + " not saved: " + error);
  return false;
}

}  // namespace hm
