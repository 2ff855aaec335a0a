#include "platform/LinkOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// In a browser the system's opener is a new tab; noopener keeps the page that opens from reaching back.
EM_JS(int, hm_js_open_tab, (const char* url), {
  var w = window.open(UTF8ToString(url), "_blank", "noopener");
  return w === null ? 0 : 1;
});
#endif

extern char** environ;

namespace hm {
namespace {

bool g_system = false;

struct Child {
  pid_t pid;
  std::string program;
};

std::vector<Child>& Children() {
  static auto* c = new std::vector<Child>;
  return *c;
}

}  // namespace

void LinkOpener::UseSystemOpener(bool on) { g_system = on; }
bool LinkOpener::usingSystemOpener() { return g_system; }

void LinkOpener::Open(const std::string& url) {
  Reap(false);
  if (!g_system) {
    Log::Write("Open link: " + url);
    return;
  }
#ifdef __EMSCRIPTEN__
  // With noopener the browser hands back no window even when it opened one: only a thrown error tells.
  hm_js_open_tab(url.c_str());
  Log::Write("Open link: " + url);
#else
  std::string error;
  if (!Spawn(program, url, error)) Log::Write("Open link failed: " + error);
#endif
}

bool LinkOpener::Spawn(const std::string& prog, const std::string& argument, std::string& error) {
  // argv is built from copies: posix_spawnp takes non-const strings.
#ifdef __EMSCRIPTEN__
  (void)argument;
  error = prog + ": a browser page starts no programs";
  return false;
#else
  std::string p = prog, a = argument;
  char* argv[] = {p.data(), a.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, p.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    error = prog + ": " + std::strerror(rc);
    return false;
  }
  Children().push_back({pid, prog});
  return true;
#endif
}

int LinkOpener::Reap(bool block) {
#ifdef __EMSCRIPTEN__
  (void)block;
  return 0;
#endif
  auto& children = Children();
  int collected = 0;
  for (size_t i = 0; i < children.size();) {
    int status = 0;
    const pid_t r = waitpid(children[i].pid, &status, block ? 0 : WNOHANG);
    if (r == 0) {  // still running
      ++i;
      continue;
    }
    if (r == children[i].pid) {
      ++collected;
      if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        Log::Write("Open link failed: " + children[i].program + " exited with " + std::to_string(WEXITSTATUS(status)));
      else if (WIFSIGNALED(status))
        Log::Write("Open link failed: " + children[i].program + " ended by signal " + std::to_string(WTERMSIG(status)));
    } else if (errno == EINTR) {
      continue;
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return collected;
}

}  // namespace hm
