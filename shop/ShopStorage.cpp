#include "shop/ShopStorage.h"

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

namespace hm {

std::string ShopStorage::Path() { return DataDir::Path() + kFileSuffix; }

bool ShopStorage::SaveShopItems(const ShopList& list) {
  const std::vector<unsigned char> bytes = ShopFile::Encode(list);
  std::string error;
  if (FileIO::WriteAtomic(Path(), bytes.data(), bytes.size(), &error)) return true;
  Log::Write("Shop not saved: " + error);
  return false;
}

std::optional<ShopList> ShopStorage::LoadShopItems() {
  if (auto bytes = FileIO::ReadAll(Path())) {
    ShopDecodeResult r = ShopFile::Decode(*bytes);
    if (r.ok && !r.list.boxes.empty()) return std::move(r.list);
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
