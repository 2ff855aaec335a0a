/*
 * Chooses the data folder by trying each source in turn and keeps the one in use in a process-wide
 * string. Choosing changes no state. A folder takes effect only once it is passed to Set, and
 * until then Path returns the built-in relative name.
 */
#include "platform/DataDir.h"

#include <cstdlib>

namespace hm {
namespace {
std::string g_path = "hollowmere-data";
const char* SystemGetenv(const char* name) { return std::getenv(name); }
// A variable set to nothing counts as unset, so the next source is tried.
bool Present(const char* v) { return v && *v; }
}  // namespace

std::string DataDir::Resolve(const std::string& flag) { return Resolve(flag, &SystemGetenv); }

std::string DataDir::Named(const std::string& flag) { return Named(flag, &SystemGetenv); }

std::string DataDir::Named(const std::string& flag, const char* (*getenv)(const char*)) {
  if (!flag.empty()) return flag;
  if (const char* v = getenv("HOLLOWMERE_DATA_DIR"); Present(v)) return v;
  return "";
}

std::string DataDir::Resolve(const std::string& flag, const char* (*getenv)(const char*)) {
  if (std::string named = Named(flag, getenv); !named.empty()) return named;
  // XDG: a relative XDG_DATA_HOME is invalid and must be ignored.
  if (const char* v = getenv("XDG_DATA_HOME"); Present(v) && v[0] == '/') return std::string(v) + "/hollowmere";
  if (const char* v = getenv("HOME"); Present(v)) return std::string(v) + "/.local/share/hollowmere";
  return "hollowmere-data";
}

const std::string& DataDir::Path() { return g_path; }
// "/data//" becomes "/data", while the root "/" stays because the loop stops at one character.
void DataDir::Set(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  g_path = std::move(path);
}

}  // namespace hm
