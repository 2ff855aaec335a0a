// libFuzzer target for the preference file's reader. Besides surviving any input under ASan/UBSan, a file
// the reader accepts must give the same entries, bit for bit, after our writer has rewritten it.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/FloatBits.h"
#include "platform/Prefs.h"

namespace {
bool Same(const hm::Prefs::Entries& a, const hm::Prefs::Entries& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || i->second.isFloat != j->second.isFloat || i->second.i != j->second.i ||
        hm::FloatBits(i->second.f) != hm::FloatBits(j->second.f))
      return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > hm::Prefs::kMaxFileBytes) return 0;  // the store never reads more
  hm::Prefs::Entries first;
  if (!hm::Prefs::Decode(std::string_view(reinterpret_cast<const char*>(data), size), first)) return 0;
  const std::string written = hm::Prefs::Encode(first);
  hm::Prefs::Entries again;
  if (!hm::Prefs::Decode(written, again) || !Same(first, again) || hm::Prefs::Encode(again) != written) std::abort();
  return 0;
}
