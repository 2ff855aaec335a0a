#include "platform/Log.h"

#include <algorithm>
#include <cstdio>

namespace hm {
namespace {
// Bounded so a log line repeated every frame cannot grow memory without end.
constexpr size_t kMaxLines = 4096;
std::vector<std::string>& Store() {
  // Room for them all at once: a short line written during play (the fist's "+") then allocates nothing.
  static std::vector<std::string> lines = [] {
    std::vector<std::string> v;
    v.reserve(kMaxLines);
    return v;
  }();
  return lines;
}
bool g_echo = false;
}  // namespace

void Log::Write(std::string_view line) {
  auto& lines = Store();
  if (lines.size() >= kMaxLines) lines.erase(lines.begin(), lines.begin() + kMaxLines / 2);
  lines.emplace_back(line);
  if (g_echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

const std::vector<std::string>& Log::Lines() { return Store(); }

bool Log::Contains(std::string_view line) {
  const auto& lines = Store();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void Log::Clear() { Store().clear(); }
void Log::SetEcho(bool on) { g_echo = on; }

}  // namespace hm
