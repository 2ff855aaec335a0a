#include "platform/InputScript.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/FileIO.h"
#include "platform/FloatBits.h"

namespace hm {
namespace {
constexpr const char* kHeader = "hollowmere-replay 1";
// Pointer positions are not recorded: the game reads only the button and the keys.
bool SameButtons(const InputFrame& a, const InputFrame& b) {
  return a.down == b.down && a.held == b.held && a.up == b.up && a.keys == b.keys;
}
}  // namespace

std::string InputScript::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  char line[96];
  std::snprintf(line, sizeof line, "seed %" PRIu64 "\nmode %08" PRIx32 "\ndt %08" PRIx32 "\nframes %zu\n", seed,
                FloatBits(mode), FloatBits(frameSeconds), frames.size());
  out += line;
  for (size_t i = 0; i < frames.size();) {
    size_t j = i + 1;
    while (j < frames.size() && SameButtons(frames[j], frames[i])) ++j;
    const InputFrame& f = frames[i];
    std::snprintf(line, sizeof line, "%zu %d %d %d %u\n", j - i, f.down, f.held, f.up, f.keys);
    out += line;
    i = j;
  }
  return out + "end\n";
}

bool InputScript::Parse(const std::string& text, InputScript& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  auto fail = [&](const std::string& why) {
    error = why;
    return false;
  };
  if (!std::getline(in, line) || line != kHeader) return fail("not a replay file");
  InputScript s;
  size_t declared = 0;
  uint32_t modeBits = 0, dtBits = 0;
  unsigned long long seed = 0;
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "seed %llu", &seed) != 1) return fail("bad seed line");
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "mode %" SCNx32, &modeBits) != 1)
    return fail("bad mode line");
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "dt %" SCNx32, &dtBits) != 1) return fail("bad dt line");
  if (!std::getline(in, line) || std::sscanf(line.c_str(), "frames %zu", &declared) != 1)
    return fail("bad frames line");
  s.seed = seed;
  s.mode = BitsFloat(modeBits);
  s.frameSeconds = BitsFloat(dtBits);
  if (!(s.frameSeconds > 0 && s.frameSeconds <= 1)) return fail("frame time out of range");
  if (declared > 100000000) return fail("too many frames");
  s.frames.reserve(declared);
  while (std::getline(in, line)) {
    if (line == "end") {
      if (s.frames.size() != declared) return fail("frame count does not match");
      out = std::move(s);
      return true;
    }
    size_t count = 0;
    int down, held, up;
    unsigned keys;
    char extra;
    if (std::sscanf(line.c_str(), "%zu %d %d %d %u %c", &count, &down, &held, &up, &keys, &extra) != 5)
      return fail("bad frame line: " + line);
    if (count == 0 || count > declared - s.frames.size() || keys > 255 || (down | held | up) & ~1)
      return fail("bad frame line: " + line);
    InputFrame f;
    f.down = down;
    f.held = held;
    f.up = up;
    f.keys = static_cast<uint8_t>(keys);
    s.frames.insert(s.frames.end(), count, f);
  }
  return fail("missing end line");
}

bool InputScript::Save(const std::string& path, std::string* error) const {
  return FileIO::WriteAtomic(path, Serialize(), error);
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
  auto bytes = FileIO::ReadAll(path);
  if (!bytes) {
    error = "cannot read " + path;
    return false;
  }
  return Parse(std::string(bytes->begin(), bytes->end()), out, error);
}

}  // namespace hm
