// hollowmere-shop: shows what a shop file holds, and makes one from JSON.
//   hollowmere-shop decode FILE            prints the list as one JSON object (exit 0), or one line
//                                          saying why the file is refused (exit 1)
//   hollowmere-shop encode JSON_FILE OUT   writes a shop file from such JSON (exit 0), or says why not
//   hollowmere-shop --help                 this usage (exit 0); anything else prints it and exits 2
#include <cstdio>
#include <string>

#include "apps/shop/ShopJson.h"
#include "platform/FileIO.h"
#include "shop/ShopFile.h"
#include "shop/ShopStorage.h"

namespace {

const char kUsage[] =
    "usage: hollowmere-shop decode FILE\n"
    "       hollowmere-shop encode JSON_FILE OUT_FILE\n"
    "       hollowmere-shop --help\n";

int Decode(const std::string& path) {
  hm::FileRead file = hm::FileIO::Read(path, hm::ShopStorage::kMaxFileBytes);
  if (!file.ok()) {
    std::printf("refused: %s\n", file.error.c_str());
    return 1;
  }
  hm::ShopDecodeResult r = hm::ShopFile::Decode(file.bytes);
  if (!r.ok) {
    std::printf("refused: %s\n", r.reason.c_str());
    return 1;
  }
  std::printf("%s\n", hm::ShopListToJson(r.list).c_str());
  return 0;
}

int Encode(const std::string& jsonPath, const std::string& outPath) {
  // The JSON of a shop file at its size limit is a few times larger than the file.
  hm::FileRead text = hm::FileIO::Read(jsonPath, 8 * hm::ShopStorage::kMaxFileBytes);
  if (!text.ok()) {
    std::fprintf(stderr, "hollowmere-shop: %s\n", text.error.c_str());
    return 1;
  }
  hm::ShopList list;
  std::string error;
  if (!hm::ShopListFromJson(text.text(), list, error)) {
    std::fprintf(stderr, "hollowmere-shop: %s: %s\n", jsonPath.c_str(), error.c_str());
    return 1;
  }
  const std::vector<unsigned char> bytes = hm::ShopFile::Encode(list);
  if (!hm::FileIO::WriteAtomic(outPath, bytes.data(), bytes.size(), &error)) {
    std::fprintf(stderr, "hollowmere-shop: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "decode" && argc == 3) return Decode(argv[2]);
  if (cmd == "encode" && argc == 4) return Encode(argv[2], argv[3]);
  if ((cmd == "--help" || cmd == "-h") && argc == 2) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
