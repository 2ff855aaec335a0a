/*
 * Saves a shared picture as a PNG under a name not yet taken and hands its path to LinkOpener. The
 * folder comes from the environment reader and the name from the clock, both passed in at
 * construction, with the system's own as defaults. The focus return is posted whether or not the
 * saving worked.
 */
#include "platform/services/DesktopShare.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "platform/FileIO.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/services/ServiceCalls.h"

namespace hm {

namespace {

const char* SystemGetenv(const char* name) { return std::getenv(name); }

// An unset variable and an empty one both come back as "".
std::string Env(DesktopShare::Getenv getenv, const char* name) {
  const char* v = getenv(name);
  return v ? std::string(v) : std::string();
}

// The value of XDG_PICTURES_DIR in a user-dirs file: XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path.
std::string FromUserDirs(const std::string& file, const std::string& home) {
  FileRead r = FileIO::Read(file, 1 << 16);
  if (!r.ok()) return "";
  std::istringstream in(r.text());
  std::string line;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) != 0) continue;
    std::string v = line.substr(key.size());
    // A value without its quotes ends the search; later lines are not tried.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return "";
    v = v.substr(1, v.size() - 2);
    // With a home of /home/u, "$HOME/Pictures" loses its first 5 characters and becomes
    // /home/u/Pictures.
    if (v.rfind("$HOME", 0) == 0) return home.empty() ? "" : home + v.substr(5);
    return !v.empty() && v.front() == '/' ? v : "";
  }
  return "";
}

}  // namespace

DesktopShare::DesktopShare(Getenv getenv, std::function<int64_t()> now)
    : getenv_(getenv ? getenv : &SystemGetenv), now_(std::move(now)) {
  if (!now_) now_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

std::string DesktopShare::PicturesDir(Getenv getenv) {
  if (!getenv) getenv = &SystemGetenv;
  if (std::string v = Env(getenv, "XDG_PICTURES_DIR"); !v.empty() && v.front() == '/') return v;
  const std::string home = Env(getenv, "HOME");
  std::string config = Env(getenv, "XDG_CONFIG_HOME");
  // A relative path counts as unset, as it does for XDG_PICTURES_DIR above.
  if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
  if (!config.empty())
    if (std::string v = FromUserDirs(config + "/user-dirs.dirs", home); !v.empty()) return v;
  return home.empty() ? "" : home + "/Pictures";
}

std::string DesktopShare::DatedName(int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  std::snprintf(buf, sizeof buf, "hollowmere-%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

void DesktopShare::Share(const std::vector<unsigned char>& png, std::string_view message) {
  // Cleared first, so a failed share does not leave the path of an earlier one behind.
  lastSaved_.clear();
  const std::string dir = PicturesDir(getenv_);
  if (dir.empty() || !FileIO::MakeDirs(dir)) {
    Log::Write("Share: no pictures folder" + (dir.empty() ? std::string() : " (" + dir + ")"));
  } else {
    // A second share within the same second gets a name of its own.
    const std::string base = dir + "/" + DatedName(now_());
    std::string path = base + ".png";
    // The first name has no number; the next ones tried end in -2, -3 and so on.
    for (int n = 2; std::filesystem::exists(path); ++n) path = base + "-" + std::to_string(n) + ".png";
    std::string error;
    if (FileIO::WriteAtomic(path, png.data(), png.size(), &error)) {
      lastSaved_ = path;
      Log::Write("Share: saved " + path + " \"" + std::string(message) + "\"");
      LinkOpener::Open(path);
    } else {
      Log::Write("Share: not saved: " + error);
    }
  }
  // Nothing of ours stays in front of the game: it has its focus back at once.
  ServiceCalls::Post([] {
    // Looked up when the posted call runs, since the scene may have changed or gone by then.
    if (Scene::HasCurrent()) Scene::Current().SetFocus(true);
  });
}

}  // namespace hm
