// libFuzzer target for the replay reader. Besides surviving any input under ASan/UBSan, a refusal must
// say why without echoing a control byte, and a replay the reader accepts must come back the same after
// our writer has rewritten it. What it accepts is then played, for a few hundred frames: a recording the
// reader lets through must never take the game down (a run's start with a speed of FLT_MAX once failed a
// physics assertion).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "HeadlessRun.h"
#include "platform/FloatBits.h"
#include "platform/InputScript.h"
#include "platform/Prefs.h"

namespace {
constexpr uint64_t kPlayFrames = 300;
constexpr double kPlaySeconds = 10;  // a recording of long frames plays fewer of them
}  // namespace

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

  // Its first frames, played on a fresh scene with no saves and no sound, as the score server plays it.
  hm::InputScript played = first;
  played.ClearFrames();
  const uint64_t frames = std::min<uint64_t>(
      kPlayFrames, static_cast<uint64_t>(kPlaySeconds / std::max(0.0001, static_cast<double>(first.frameSeconds))) + 1);
  hm::InputScript::Cursor cursor(first);
  hm::InputFrame frame;
  for (uint64_t i = 0; i < frames && cursor.Next(frame); ++i) played.Append(frame);
  hm::Prefs::Install(nullptr);
  const hm::RunResult r = hm::ReplayRun(played);
  if (r.frames < 0 || static_cast<uint64_t>(r.frames) > played.FrameCount()) std::abort();
  return 0;
}
