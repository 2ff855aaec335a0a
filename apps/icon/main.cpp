// Writes the home-screen icon as a PNG, painted from the game's art (fx/IconArt), for the web build's
// manifest: hollowmere-icon SIZE OUT.png [--maskable]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fx/IconArt.h"
#include "platform/FileIO.h"
#include "platform/PngFile.h"

int main(int argc, char** argv) {
  if (argc < 3 || (argc == 4 && std::string(argv[3]) != "--maskable") || argc > 4) {
    std::fprintf(stderr, "usage: hollowmere-icon SIZE OUT.png [--maskable]\n");
    return 2;
  }
  const int size = std::atoi(argv[1]);
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "hollowmere-icon: SIZE must be 16 to 4096\n");
    return 2;
  }
  const auto png = hm::PngFile::Encode(hm::IconArt::Paint(size, argc == 4), size, size);
  std::string error;
  if (!hm::FileIO::WriteAtomic(argv[2], png.data(), png.size(), &error)) {
    std::fprintf(stderr, "hollowmere-icon: cannot write %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
