// 16-bit PCM WAV files of mixed sound, for people to listen to what a run sounded like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

class WavFile {
 public:
  WavFile() = delete;
  /// The file's bytes: interleaved float samples in [-1, 1] (clamped) at `rate` with `channels`.
  static std::vector<uint8_t> Encode(const std::vector<float>& samples, int rate, int channels);
  static bool Write(const std::string& path, const std::vector<float>& samples, int rate, int channels,
                    std::string* error = nullptr);
};

}  // namespace hm
