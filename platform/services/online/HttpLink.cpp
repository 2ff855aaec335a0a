/*
 * Hands out links whose real code sits in a shared library opened with dlopen. Open asks Load for
 * the module; the first call searches for it and looks up its entry point, and later calls reuse
 * that result, good or bad. Without an entry point the caller gets a link that answers each
 * request with the stored reason.
 */
#include "platform/services/online/HttpLink.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace hm {
namespace {

constexpr const char* kModule = "libhm-http.so";

/// Every request answered as not sent, saying why.
class NoLink : public HttpLink {
 public:
  explicit NoLink(std::string why) : why_(std::move(why)) {}
  HttpAnswer Post(const std::string&, const std::string&, const std::string&, const std::string&) override {
    return Unsent();
  }
  HttpAnswer Get(const std::string&) override { return Unsent(); }

 private:
  HttpAnswer Unsent() const {
    HttpAnswer a;
    a.error = why_;
    return a;
  }
  std::string why_;
};

using OpenFn = HttpLink* (*)(const char*, int);

struct Module {
  OpenFn open = nullptr;
  std::string error;
};

/// Beside the program first (where the build and an install put it), else wherever the loader looks.
const Module& Load() {
  static Module m;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string besideProgram;
    char exe[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      std::string dir(exe, static_cast<size_t>(n));
      // From "/opt/game/bin/app" the last slash is at 13, so 14 characters stay: "/opt/game/bin/".
      // Without a slash npos + 1 wraps to 0 and the bare module name is left.
      dir.resize(dir.rfind('/') + 1);
      besideProgram = dir + kModule;
    }
    void* handle = besideProgram.empty() ? nullptr : dlopen(besideProgram.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen(kModule, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* e = dlerror();
      m.error = std::string("no ") + kModule + (e ? std::string(": ") + e : std::string());
      return;
    }
    // The handle is never closed, since the links' code lives in the library.
    m.open = reinterpret_cast<OpenFn>(dlsym(handle, "hm_http_link_open"));
    if (!m.open) m.error = std::string(kModule) + " has no hm_http_link_open";
  });
  return m;
}

}  // namespace

std::unique_ptr<HttpLink> HttpLink::Open(const std::string& server, int timeoutMs) {
  const Module& m = Load();
  if (!m.open) return std::make_unique<NoLink>(m.error);
  return std::unique_ptr<HttpLink>(m.open(server.c_str(), timeoutMs));
}

}  // namespace hm
