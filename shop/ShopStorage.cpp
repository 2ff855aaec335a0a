#include "shop/ShopStorage.h"

#include <cerrno>
#include <sys/stat.h>

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

namespace hm {

std::string ShopStorage::Path() { return DataDir::Path() + "/" + kFileName; }
std::string ShopStorage::OldPath() { return DataDir::Path() + kOldSuffix; }

std::string ShopStorage::MoveFromOldPlace() {
  const std::string path = Path(), old = OldPath();
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) return path;  // the new place is taken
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

bool ShopStorage::SaveShopItems(const ShopList& list) {
  const std::vector<unsigned char> bytes = ShopFile::Encode(list);
  FileIO::MakeDirs(DataDir::Path());
  std::string error;
  if (FileIO::WriteAtomic(Path(), bytes.data(), bytes.size(), &error)) return true;
  Log::Write("Shop not saved: " + error);
  return false;
}

std::optional<ShopList> ShopStorage::LoadShopItems() {
  const std::string path = MoveFromOldPlace();
  FileRead file = FileIO::Read(path, kMaxFileBytes);
  if (file.ok()) {
    ShopDecodeResult r = ShopFile::Decode(file.bytes);
    if (r.ok && !r.list.boxes.empty()) return std::move(r.list);
    if (!r.ok) KeepRefusedAside(path, r.reason);
  } else if (file.status == FileRead::Status::TooLarge) {
    KeepRefusedAside(path, file.error);
  } else if (file.status == FileRead::Status::Unreadable) {
    Log::Write("Shop: " + file.error);
  }
  Log::Write("Null");
  return std::nullopt;
}

void ShopStorage::KeepRefusedAside(const std::string& path, const std::string& why) {
  std::string error;
  std::string aside = FileIO::KeepAside(path, &error);
  Log::Write("Shop: " + path + " refused (" + why + "); " + (aside.empty() ? error : "kept as " + aside));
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
