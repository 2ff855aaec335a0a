// libFuzzer target for the replay reader. Besides surviving any input under ASan/UBSan, a refusal must
// say why without echoing a control byte, and a replay the reader accepts must come back the same after
// our writer has rewritten it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/FloatBits.h"
#include "platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  hm::InputScript first;
  std::string error;
  if (!hm::InputScript::Parse(text, first, error)) {
    if (error.empty()) std::abort();
    for (unsigned char c : error)
      if (c < 0x20 || c > 0x7e) std::abort();
    return 0;
  }
  const std::string written = first.Serialize();
  hm::InputScript again;
  if (!hm::InputScript::Parse(written, again, error)) std::abort();
  if (again.seed != first.seed || hm::FloatBits(again.mode) != hm::FloatBits(first.mode) ||
      hm::FloatBits(again.frameSeconds) != hm::FloatBits(first.frameSeconds) ||
      again.FrameCount() != first.FrameCount() || again.runs().size() != first.runs().size() ||
      again.Serialize() != written)
    std::abort();
  return 0;
}
