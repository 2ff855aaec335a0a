/*
 * Builds the file's bytes in memory, a 44-byte header and then the samples, and Write passes them
 * on in one piece.
 */
#include "platform/WavFile.h"

#include <algorithm>
#include <cmath>

#include "platform/FileIO.h"

namespace hm {
namespace {
// Appends the low bytes of `v`, lowest first whatever the host's byte order: 0x1234 in 2 bytes
// gives 0x34, 0x12.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Tag(std::vector<uint8_t>& b, const char* t) { b.insert(b.end(), t, t + 4); }
}  // namespace

std::vector<uint8_t> WavFile::Encode(const std::vector<float>& samples, int rate, int channels) {
  const auto data = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> b;
  b.reserve(44 + data);
  Tag(b, "RIFF");
  // Counts what follows this field: the other 36 header bytes and the samples.
  Put(b, 36 + data, 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  Put(b, 16, 4);
  Put(b, 1, 2);  // PCM
  Put(b, static_cast<uint32_t>(channels), 2);
  Put(b, static_cast<uint32_t>(rate), 4);
  Put(b, static_cast<uint32_t>(rate * channels * 2), 4);
  Put(b, static_cast<uint32_t>(channels * 2), 2);
  Put(b, 16, 2);
  Tag(b, "data");
  Put(b, data, 4);
  for (float s : samples) {
    // Clamping first keeps the result within int16_t: 1 gives 32767, -1 gives -32767.
    const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767));
    Put(b, static_cast<uint16_t>(v), 2);
  }
  return b;
}

bool WavFile::Write(const std::string& path, const std::vector<float>& samples, int rate, int channels,
                    std::string* error) {
  const std::vector<uint8_t> b = Encode(samples, rate, channels);
  return FileIO::WriteAtomic(path, b.data(), b.size(), error);
}

}  // namespace hm
