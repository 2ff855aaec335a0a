// libFuzzer target for the shop-file reader. Besides surviving any input under ASan/UBSan, a file the
// reader accepts must come back the same after our writer has rewritten it.
#include <cstdint>
#include <cstdlib>

#include "shop/ShopFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const hm::ShopDecodeResult first = hm::ShopFile::Decode(data, size);
  if (!first.ok) {
    if (first.reason.empty()) std::abort();
    return 0;
  }
  const hm::ShopDecodeResult again = hm::ShopFile::Decode(hm::ShopFile::Encode(first.list, first.boxLibrary));
  if (!again.ok || again.list.capacity != first.list.capacity || again.list.version != first.list.version ||
      again.list.boxes.size() != first.list.boxes.size() || again.boxLibrary != first.boxLibrary)
    std::abort();
  for (size_t i = 0; i < first.list.boxes.size(); ++i)
    if (!hm::SameBits(first.list.boxes[i], again.list.boxes[i])) std::abort();
  return 0;
}
