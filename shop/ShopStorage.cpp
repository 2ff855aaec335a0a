#include "shop/ShopStorage.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/SaveFile.h"

namespace hm {

std::string ShopStorage::Path() { return DataDir::Path() + "/" + kFileName; }
std::string ShopStorage::OldPath() { return DataDir::Path() + kOldSuffix; }

std::string ShopStorage::MoveFromOldPlace() {
  const std::string path = Path(), old = OldPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;  // the new place is taken
  if (FolderLock::Check(DataDir::Path()) == FolderLock::Result::InUse) return old;  // the holder moves it
  if (::lstat(old.c_str(), &st) != 0) return path;                      // nothing at the old place
  if (!S_ISREG(st.st_mode)) return path;  // not a shop we wrote: left where it is, unread
  FileIO::MakeDirs(DataDir::Path());
  std::string error;
  if (!FileIO::Move(old, path, &error)) {
    Log::Write("Shop: " + error + "; read where it is");
    return old;
  }
  Log::Write("Shop: moved " + old + " to " + path);
  return path;
}

SaveFile& ShopStorage::File() {
  // One for the data folder in use: what its load found decides whether a save may replace the file.
  static SaveFile file;
  if (file.path() != Path()) file = SaveFile(Path(), kMaxFileBytes, "Shop");
  return file;
}

bool ShopStorage::SaveShopItems(const ShopList& list) {
  const std::vector<unsigned char> bytes = ShopFile::Encode(list);
  FileIO::MakeDirs(DataDir::Path());
  return File().Save(bytes.data(), bytes.size());
}

std::optional<ShopList> ShopStorage::LoadShopItems() {
  const std::string path = MoveFromOldPlace();
  SaveFile& file = File();
  SaveFile old;
  // Not moved in: read where it is; a save then writes the new place and leaves it there.
  SaveFile& reading = path == file.path() ? file : (old = SaveFile(path, kMaxFileBytes, "Shop"));
  FileRead read = reading.Load();
  if (read.ok()) {
    ShopDecodeResult r = ShopFile::Decode(read.bytes);
    if (r.ok && !r.list.boxes.empty()) return std::move(r.list);
    if (!r.ok) reading.Refuse(r.reason);
  }
  Log::Write("Null");
  return std::nullopt;
}

ShopList ShopStorage::DefaultShop() {
  ShopList list;
  Box worn;
  worn.unlocked = worn.painted = worn.selected = true;
  Box unlocked;
  unlocked.unlocked = true;
  list.Add(worn);
  list.Add(unlocked);
  list.Add(Box{});
  return list;
}

}  // namespace hm
